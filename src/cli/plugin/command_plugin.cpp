// A command plugin of pelorin-cli: the commands of the cmd_*.cpp files linked into it, whose
// runners registered themselves when the plugin was loaded.

#include <QObject>

#include <stdexcept>

#include "cli/command_set.h"

namespace pel::cli {

class CommandPlugin : public QObject, public CommandSet {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PELORIN_COMMAND_SET_IID)
    Q_INTERFACES(pel::cli::CommandSet)

public:
    int run(const Command& command, const Args& args) override {
        const Run* work = find_runner(command.name);
        if (!work) throw std::runtime_error("the plugin " + command.plugin + " has no command " + command.name);
        return (*work)(args);
    }
};

}  // namespace pel::cli

#include "command_plugin.moc"
