// The desktop app: a phone-shaped window against the configured server.
#include "Main.h"
#include "platform/hosts/Host.h"

int main(int argc, char** argv)
{
    return platform::runWindowHost(argc, argv, &Main::start);
}
