// velmora-drive: the real app, headless, driven by a script (see README).
#include "Driver.h"

#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    std::string scriptPath;
    // When --script is repeated, the last path wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--script") scriptPath = argv[i + 1];

    Driver driver(platform::parseHostOptions(argc, argv));
    // Without a path the script comes from standard input; a file that cannot be opened ends the
    // run with status 1 instead.
    if (scriptPath.empty()) return driver.run(std::cin);
    std::ifstream script(scriptPath);
    if (!script) {
        std::cerr << "velmora-drive: cannot read script '" << scriptPath << "'" << std::endl;
        return 1;
    }
    return driver.run(script);
}
