// The data types of BasicDataType.idl for client code, as the middleware's
// generated <idl>Stub.h headers offer them (the same declarations as
// BasicDataTypeSkel.h).
#ifndef RTM_IDL_BASICDATATYPESTUB_H
#define RTM_IDL_BASICDATATYPESTUB_H

#include "BasicDataType.hh"

#endif // RTM_IDL_BASICDATATYPESTUB_H
