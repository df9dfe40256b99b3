// The host that every program of the system shares: main, the module
// initialisation that registers the factory and creates the one component,
// and the factory registration from the component's static profile table.
//
// A program is one small file:
//
//   extern "C" void FooInit(RTC::Manager* manager)
//   {
//       skyplan::registerComponentFactory<Foo>(manager, foo_spec);
//   }
//   int main(int argc, char** argv)
//   {
//       return skyplan::runComponentHost(argc, argv, {FooInit, "Foo"});
//   }
#pragma once

#include <coil/Properties.h>
#include <rtm/Manager.h>

namespace skyplan {

struct HostedComponent {
    void (*registerFactory)(RTC::Manager* manager); // the program's <TypeName>Init
    const char* typeName; // the profile's implementation_id
};

// Starts the manager with the unchanged command line, registers and creates
// the component during activation, then runs the manager until shutdown.
// When the component cannot be created it writes "Component create failed."
// to standard error and aborts. Returns 0, or 1 when the manager cannot be
// activated. An ORB that does not start ends the program in the manager's
// init, with one line and status 1.
int runComponentHost(int argc, char** argv, const HostedComponent& component);

// Registers the factory of Component with the profile: a flat table of
// key, value, ... pairs ended by an empty key.
template <class Component>
void registerComponentFactory(RTC::Manager* manager, const char* const profile[])
{
    coil::Properties properties(profile, 2147483647);
    manager->registerFactory(properties, RTC::Create<Component>, RTC::Delete<Component>);
}

} // namespace skyplan
