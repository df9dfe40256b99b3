// OctograbComp: the program that hosts one Octograb.
#include "ComponentHost.h"
#include "Octograb.h"
#include "OctograbProfile.h"

extern "C" void OctograbInit(RTC::Manager* manager)
{
    skyplan::registerComponentFactory<Octograb>(manager, octograb_spec);
}

int main(int argc, char** argv)
{
    return skyplan::runComponentHost(argc, argv, {OctograbInit, "Octograb"});
}
