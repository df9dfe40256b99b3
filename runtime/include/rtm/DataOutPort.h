// Components include this for RTC::OutPort<T>.
#ifndef RTM_DATAOUTPORT_H
#define RTM_DATAOUTPORT_H

#include <rtm/OutPort.h>

#endif // RTM_DATAOUTPORT_H
