// Typed values through the ORB: a TypeSpec as the TypeCode the dynamic
// invocation interface marshals by, a TypeCode read back as a TypeSpec, and
// checked JSON values to and from anys through DynAny.
#pragma once

#include "TypedValue.h"

#include <omniORB4/CORBA.h>
#include <omniORB4/dynAny.h>

namespace rtctl {

CORBA::TypeCode_ptr toTypeCode(CORBA::ORB_ptr orb, const TypeSpec& type);
// Aliases resolved; kinds rtctl does not convert become Unsupported.
TypePtr fromTypeCode(CORBA::TypeCode_ptr tc);

DynamicAny::DynAnyFactory_ptr dynAnyFactory(CORBA::ORB_ptr orb);

// `value` must have been checked against `type` (checkJson, parseValueText).
CORBA::Any* toAny(DynamicAny::DynAnyFactory_ptr factory, CORBA::TypeCode_ptr tc,
                  const TypeSpec& type, const Json& value);
Json fromAny(DynamicAny::DynAnyFactory_ptr factory, const TypeSpec& type, const CORBA::Any& any);

} // namespace rtctl
