#pragma once

// The factories behind commandTable(), one per command source file.

#include <memory>

#include "cli/command.h"

namespace wbu::cli {

std::unique_ptr<Command> makeScanCommand();
std::unique_ptr<Command> makeInfoCommand();
std::unique_ptr<Command> makeVersionCommand();
std::unique_ptr<Command> makeGetCommand();
std::unique_ptr<Command> makeSetCommand();
std::unique_ptr<Command> makeConfigCommand();
std::unique_ptr<Command> makeBackupCommand();
std::unique_ptr<Command> makePasswdCommand();
std::unique_ptr<Command> makeResetCommand();
std::unique_ptr<Command> makeDefaultsCommand();
std::unique_ptr<Command> makeChannelsCommand();
std::unique_ptr<Command> makeLogCommand();
std::unique_ptr<Command> makeRoamLogCommand();
std::unique_ptr<Command> makeForwardTableCommand();
std::unique_ptr<Command> makeRssiCommand();
std::unique_ptr<Command> makeUpgradeCommand();
std::unique_ptr<Command> makeImageCommand();
std::unique_ptr<Command> makeDoctorCommand();
std::unique_ptr<Command> makeBatchCommand();

}  // namespace wbu::cli
