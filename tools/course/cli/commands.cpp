// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The list of subcommands: a new one is a file of its own and a line here.
#include "cli/command.h"

namespace orvalen::course::cli {

Command buildCommand();
Command clipCommand();
Command exportCommand();
Command checkCommand();
Command importCommand();
Command silenceCommand();
Command updateCommand();

const std::vector<Command> &commands()
{
    static const std::vector<Command> all{buildCommand(), updateCommand(), clipCommand(),   exportCommand(),
                                          checkCommand(), importCommand(), silenceCommand()};
    return all;
}

} // namespace orvalen::course::cli
