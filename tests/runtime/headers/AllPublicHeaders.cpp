// Every public header of the runtime in one translation unit, compiled at
// each C++ standard a component may be built with (see CMakeLists.txt): a
// header that needs a newer standard breaks the build here first.
#include <coil/Async.h>
#include <coil/LoggedValue.h>
#include <coil/Properties.h>
#include <coil/Time.h>
#include <coil/stringutil.h>
#include <rtm/CORBA_SeqUtil.h>
#include <rtm/ConfigAdmin.h>
#include <rtm/ConnectionPolicy.h>
#include <rtm/ConnectionRules.h>
#include <rtm/ConnectorListener.h>
#include <rtm/CorbaConsumer.h>
#include <rtm/CorbaNaming.h>
#include <rtm/CorbaPort.h>
#include <rtm/DataFlowComponentBase.h>
#include <rtm/DataInPort.h>
#include <rtm/DataOutPort.h>
#include <rtm/DataPortRecord.h>
#include <rtm/DuplicateConnection.h>
#include <rtm/Factory.h>
#include <rtm/InPort.h>
#include <rtm/InPortBase.h>
#include <rtm/Manager.h>
#include <rtm/NVUtil.h>
#include <rtm/OutPort.h>
#include <rtm/OutPortBase.h>
#include <rtm/PortBase.h>
#include <rtm/RTC.h>
#include <rtm/RTObject.h>
#include <rtm/config_rtc.h>
#include <rtm/idl/BasicDataTypeSkel.h>
#include <rtm/idl/BasicDataTypeStub.h>
#include <rtm/idl/ExtendedDataTypesStub.h>
#include <rtm/idl/InterfaceDataTypesStub.h>
#include <rtm/idl/ExtendedDataTypesSkel.h>
#include <rtm/idl/InterfaceDataTypesSkel.h>
#include <rtm/idl/OpenRTMSkel.h>
#include <rtm/idl/RTCSkel.h>
#include <rtm/idl/SDOPackageSkel.h>

// The templates instantiated, as a component instantiates them.
template class RTC::InPort<RTC::TimedShortSeq>;
template class RTC::OutPort<RTC::TimedPose2D>;
template class RTC::CorbaConsumer<RTC::RTObject>;
