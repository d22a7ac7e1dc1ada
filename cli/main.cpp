// wbu: the command-line client of the WbuTalk component.
#include <unistd.h>

#include <iostream>
#include <memory>

#include "cli/app.h"
#include "cli/component.h"

int main(int argc, char** argv) {
  wbu::cli::TerminalPrompt prompt(STDIN_FILENO, std::cerr);
  wbu::cli::TerminalConfirmation confirmation(STDIN_FILENO, std::cerr);
  wbu::cli::Io io{
      std::cout,
      std::cerr,
      prompt,
      confirmation,
      []() -> std::unique_ptr<wbu::cli::Pacer> { return std::make_unique<wbu::cli::InterruptPacer>(); },
      ::isatty(STDOUT_FILENO) == 1};
  wbu::cli::ActivatedTalk component;
  return wbu::cli::run({argv + 1, argv + argc}, io,
                       [&component]() -> wbu::IWbuTalk& { return component.get(); });
}
