// Components include this (with the connector listeners and coil/Time.h,
// as the middleware's does) for RTC::OutPort<T>.
#ifndef RTM_DATAOUTPORT_H
#define RTM_DATAOUTPORT_H

#include <rtm/RTC.h>
#include <rtm/OutPort.h>
#include <rtm/ConnectorListener.h>
#include <coil/Time.h>

#endif // RTM_DATAOUTPORT_H
