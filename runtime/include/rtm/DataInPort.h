// Components include this (with the connector listeners and coil/Time.h,
// as the middleware's does) for RTC::InPort<T>.
#ifndef RTM_DATAINPORT_H
#define RTM_DATAINPORT_H

#include <rtm/RTC.h>
#include <rtm/InPort.h>
#include <rtm/ConnectorListener.h>
#include <coil/Time.h>

#endif // RTM_DATAINPORT_H
