#include <rtm/OutPortBase.h>

#include "ConnectorPolicy.h"
#include "ConnectorProperties.h"
#include "../ServantRelease.h"

#include <omniORB4/callDescriptor.h>
#include <omniORB4/omniORB.h>

#include <algorithm>

#include "../Log.h"

namespace RTC {

using namespace dataport;

namespace {

// Failures that say the record itself could not be sent (too large for the
// message limit, or not representable): the reader is still there.
bool recordWasRefused(const CORBA::SystemException& e)
{
  return dynamic_cast<const CORBA::MARSHAL*>(&e) || dynamic_cast<const CORBA::IMP_LIMIT*>(&e) ||
         dynamic_cast<const CORBA::BAD_PARAM*>(&e) || dynamic_cast<const CORBA::NO_MEMORY*>(&e);
}

// OpenRTM::InPortCdr::put as its stub makes it, except that the record's
// pieces go into the request as they lie: the CdrData on the wire is the
// same, without gathering the pixels into one buffer first.
class PutCall : public omniCallDescriptor
{
public:
  explicit PutCall(const MarshalledRecord& record)
    : omniCallDescriptor(&PutCall::putLocally, "put", 4, 0, kNoUserExceptions, 0, 0),
      m_record(record)
  {
  }

  void marshalArguments(cdrStream& out) override
  {
    CORBA::ULong length = static_cast<CORBA::ULong>(m_record.size());
    length >>= out;
    m_record.writeTo(out);
  }

  void unmarshalReturnedValues(cdrStream& in) override { m_status <<= in; }

  OpenRTM::PortStatus status() const { return m_status; }

private:
  // The InPort lives in this process: it gets the record as one CdrData.
  static void putLocally(omniCallDescriptor* descriptor, omniServant* servant)
  {
    PutCall& call = *static_cast<PutCall*>(descriptor);
    OpenRTM::CdrData data(static_cast<CORBA::ULong>(call.m_record.size()));
    data.length(static_cast<CORBA::ULong>(call.m_record.size()));
    call.m_record.copyTo(data.get_buffer());
    auto* inport = static_cast<OpenRTM::_impl_InPortCdr*>(
        servant->_ptrToInterface(OpenRTM::InPortCdr::_PD_repoId));
    call.m_status = inport->put(data);
  }

  static const char* const kNoUserExceptions[];
  const MarshalledRecord& m_record;
  OpenRTM::PortStatus m_status = OpenRTM::PORT_ERROR;
};

const char* const PutCall::kNoUserExceptions[] = {nullptr};

} // namespace

OutPortBase::OutPortBase(const char* name, const char* data_type)
  : PortBase(name), m_dataType(data_type)
{
  addProperty("port.port_type", "DataOutPort");
  addProperty("dataport.data_type", data_type);
  addProperty("dataport.interface_type", "corba_cdr");
  addProperty("dataport.dataflow_type", "push");
  addProperty("dataport.subscription_type", "flush");
}

OutPortBase::~OutPortBase()
{
  awaitPoaRelease(*this);
}

std::size_t OutPortBase::connectionCount() const
{
  std::lock_guard<std::mutex> lock(m_connectionsMutex);
  return m_connections.size();
}

bool OutPortBase::deliver(const void* record, Marshaller marshal)
{
  std::lock_guard<std::mutex> write_lock(m_writeMutex);
  std::vector<std::shared_ptr<Connection>> connections;
  {
    std::lock_guard<std::mutex> lock(m_connectionsMutex);
    connections = m_connections;
  }

  bool marshalled[2] = {false, false};  // little, big
  bool all_taken = true;
  for (const std::shared_ptr<Connection>& connection : connections) {
    MarshalledRecord& marshalled_record =
        connection->littleEndian ? m_littleEndianRecord : m_bigEndianRecord;
    bool& done = marshalled[connection->littleEndian ? 0 : 1];
    ++connection->written;
    if (!done) {
      marshalled_record.clear();
      marshal(record, marshalled_record);
      done = true;
    }
    if (marshalled_record.size() > 0xffffffffu) {
      all_taken = false;
      ++connection->dropped;
      log::error("OutPort " + getName() + ": a record of " + std::to_string(marshalled_record.size()) + " bytes is too large to send");
      continue;
    }
    try {
      PutCall call(marshalled_record);
      connection->inport->_invoke(call);
      if (call.status() == OpenRTM::PORT_OK) {
        ++connection->sent;
      }
      else {
        all_taken = false;
        ++connection->dropped;
      }
    }
    catch (const CORBA::SystemException& e) {
      all_taken = false;
      ++connection->dropped;
      if (recordWasRefused(e))
        log::error("OutPort " + getName() + ": a record of " + std::to_string(marshalled_record.size()) + " bytes could not be sent (" + e._name() + ")");
      else
        dropConnection(connection->id, e._name());
    }
    catch (const CORBA::Exception& e) {
      all_taken = false;
      ++connection->dropped;
      dropConnection(connection->id, e._name());
    }
  }
  return all_taken;
}

ReturnCode_t OutPortBase::publishInterfaces(ConnectorProfile& connector_profile)
{
  std::string refusal = connectionRefusal(stringProperties(connector_profile.properties), m_dataType);
  if (!refusal.empty()) {
    log::error("OutPort " + getName() + ": connection refused: " + refusal);
    return BAD_PARAMETER;
  }
  if (stringProperty(connector_profile.properties, "dataport.data_type").empty())
    setStringProperty(connector_profile.properties, "dataport.data_type", m_dataType);
  return RTC_OK;
}

ReturnCode_t OutPortBase::subscribeInterfaces(const ConnectorProfile& connector_profile)
{
  const SDOPackage::NVList& properties = connector_profile.properties;
  std::string refusal = connectionRefusal(stringProperties(properties), m_dataType);
  if (!refusal.empty()) {
    log::error("OutPort " + getName() + ": connection refused: " + refusal);
    return BAD_PARAMETER;
  }
  ByteOrder order = ByteOrder::Little;
  chooseByteOrder(stringProperty(properties, "dataport.serializer.cdr.endian"), order);

  auto connection = std::make_shared<Connection>();
  connection->id = static_cast<const char*>(connector_profile.connector_id);
  connection->littleEndian = order == ByteOrder::Little;
  try {
    CORBA::Object_var object;
    std::string ior = stringProperty(properties, "dataport.corba_cdr.inport_ior");
    if (!ior.empty()) {
      int no_args = 0;
      CORBA::ORB_var orb = CORBA::ORB_init(no_args, nullptr);
      object = orb->string_to_object(ior.c_str());
    }
    else {
      object = objectProperty(properties, "dataport.corba_cdr.inport_ref");
    }
    connection->inport = OpenRTM::InPortCdr::_narrow(object);
  }
  catch (const CORBA::Exception& e) {
    log::error("OutPort " + getName() + ": the InPort's reference is unusable (" + e._name() + ")");
    return RTC_ERROR;
  }
  if (CORBA::is_nil(connection->inport)) {
    log::error("OutPort " + getName() + ": connection refused: the connector profile holds no InPortCdr reference");
    return RTC_ERROR;
  }
  // A reader that hangs holds the writer for this long at most, once.
  omniORB::setClientCallTimeout(connection->inport, kPutTimeoutMs);

  std::lock_guard<std::mutex> lock(m_connectionsMutex);
  m_connections.erase(std::remove_if(m_connections.begin(), m_connections.end(),
                                     [&](const std::shared_ptr<Connection>& c) {
                                       return c->id == connection->id;
                                     }),
                      m_connections.end());
  m_connections.push_back(connection);
  return RTC_OK;
}

void OutPortBase::unsubscribeInterfaces(const ConnectorProfile& connector_profile)
{
  std::string id(connector_profile.connector_id);
  std::lock_guard<std::mutex> lock(m_connectionsMutex);
  m_connections.erase(std::remove_if(m_connections.begin(), m_connections.end(),
                                     [&](const std::shared_ptr<Connection>& c) {
                                       return c->id == id;
                                     }),
                      m_connections.end());
}

void OutPortBase::describeConnection(ConnectorProfile& connector_profile) const
{
  std::shared_ptr<Connection> connection;
  {
    std::lock_guard<std::mutex> lock(m_connectionsMutex);
    for (const std::shared_ptr<Connection>& c : m_connections)
      if (c->id == static_cast<const char*>(connector_profile.connector_id))
        connection = c;
  }
  if (!connection)
    return;
  setStringProperty(connector_profile.properties, "status.written", std::to_string(connection->written.load()));
  setStringProperty(connector_profile.properties, "status.sent", std::to_string(connection->sent.load()));
  setStringProperty(connector_profile.properties, "status.dropped", std::to_string(connection->dropped.load()));
}

void OutPortBase::dropConnection(const std::string& connector_id, const char* reason)
{
  {
    std::lock_guard<std::mutex> lock(m_connectionsMutex);
    auto found = std::find_if(m_connections.begin(), m_connections.end(),
                              [&](const std::shared_ptr<Connection>& c) {
                                return c->id == connector_id;
                              });
    if (found == m_connections.end())
      return;
    m_connections.erase(found);
  }
  // The connection no longer appears in the port's profile either.
  eraseConnector(connector_id);
  log::error("OutPort " + getName() + ": connection " + connector_id + " dropped: its reader does not answer (" + reason + ")");
}

} // namespace RTC
