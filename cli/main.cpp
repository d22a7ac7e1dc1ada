// wbu: the command-line client of the WbuTalk component.
#include <iostream>
#include <memory>

#include "cli/app.h"
#include "cli/component.h"
#include "console/console.h"

int main(int argc, char** argv) {
  namespace platform = wbu::platform;
  // Declared first and so destroyed last, after the prompts, the Io and the component that are
  // used while it stands.
  const platform::Utf8Console console;
  wbu::cli::TerminalPrompt prompt(platform::kStandardInput, std::cerr);
  wbu::cli::TerminalConfirmation confirmation(platform::kStandardInput, std::cerr);
  wbu::cli::Io io{
      std::cout,
      std::cerr,
      prompt,
      confirmation,
      []() -> std::unique_ptr<wbu::cli::Pacer> { return std::make_unique<wbu::cli::InterruptPacer>(); },
      platform::isTerminal(platform::kStandardOutput),
      std::cin};
  // Lives in main so that it outlasts run, whose callable holds a reference to it; get() is
  // reached only when that callable is invoked.
  wbu::cli::ActivatedTalk component;
  return wbu::cli::run(platform::utf8Arguments(argc, argv), io,
                       [&component]() -> wbu::IWbuTalk& { return component.get(); });
}
