// A program on the shared host whose component cannot be created: its
// registration function registers no factory, so the manager has nothing
// to create the type from.
#include "ComponentHost.h"

extern "C" void UncreatableInit(RTC::Manager*) { }

int main(int argc, char** argv)
{
    return skyplan::runComponentHost(argc, argv, {UncreatableInit, "Uncreatable"});
}
