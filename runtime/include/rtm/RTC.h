// Common include of the middleware: ORB and standard interface stubs.
#pragma once
#include <omniORB4/CORBA.h>
#include <rtm/idl/RTCSkel.h>
