// One record put to an InPortCdr object, and what the outcome says about
// the connection.
#ifndef RTM_DATAPORT_CDRPUT_H
#define RTM_DATAPORT_CDRPUT_H

#include <rtm/DataPortRecord.h>

#include "dataport/SharedMemorySegment.h"

#include "DataPort.hh"

#include <string>
#include <vector>

namespace RTC {
namespace dataport {

using RecordBytes = std::vector<unsigned char>;

enum class PutOutcome {
    Taken, // PORT_OK
    NotTaken, // the reader answered, without taking it (BUFFER_FULL, ...)
    RecordRefused, // this record cannot be sent (too large, ...); the reader is fine
    Stalled, // no answer in time, or no connection to the reader now
    Gone // the reader's object no longer exists
};

struct PutResult {
    PutOutcome outcome = PutOutcome::Stalled;
    std::string detail; // the exception's or status's name
};

// OpenRTM::InPortCdr::put with the record's pieces written into the request
// as they lie (no gathering of the pixels first). Never throws.
PutResult putRecord(OpenRTM::InPortCdr_ptr inport, const MarshalledRecord& record);
PutResult putRecord(OpenRTM::InPortCdr_ptr inport, const RecordBytes& record);

// put_shared on an InPortCdr object of a shared_memory connection: the
// record lies in the connection's segment. Never throws.
PutResult putShared(OpenRTM::InPortCdr_ptr inport, const SharedRecordNotice& notice);

// How a failed call to a peer counts: Gone, RecordRefused or Stalled.
PutOutcome failureOutcome(const CORBA::Exception& e);

} // namespace dataport
} // namespace RTC

#endif // RTM_DATAPORT_CDRPUT_H
