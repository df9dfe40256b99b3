// Common include of the middleware: the ORB, the standard interface stubs,
// the streams component code prints with, and the module export macro.
#ifndef RTM_RTC_H
#define RTM_RTC_H

#include <rtm/config_rtc.h>

#include <omniORB4/CORBA.h>
#include <rtm/idl/RTCSkel.h>
#include <rtm/idl/OpenRTMSkel.h>
#include <coil/Properties.h>

#include <fstream>
#include <iostream>
#include <string>

// Marks a component module's init function ("<Type>Init") as exported, so
// the manager finds it when it loads the module. Symbols are exported by
// default on this platform; the attribute keeps them so under
// -fvisibility=hidden too.
#ifndef DLL_EXPORT
#define DLL_EXPORT __attribute__((visibility("default")))
#endif

namespace RTC {
typedef coil::Properties Properties;
}

#endif // RTM_RTC_H
