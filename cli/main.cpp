// wbu: the command-line client of the WbuTalk component.
#include <unistd.h>

#include <iostream>

#include "cli/app.h"
#include "cli/component.h"

int main(int argc, char** argv) {
  wbu::cli::TerminalPrompt prompt(STDIN_FILENO, std::cerr);
  wbu::cli::Io io{std::cout, std::cerr, prompt};
  wbu::cli::ActivatedTalk component;
  return wbu::cli::run({argv + 1, argv + argc}, io,
                       [&component]() -> wbu::IWbuTalk& { return component.get(); });
}
