#include "DataCodecs.h"

#include <rtm/ConnectionRules.h>
#include <rtm/idl/BasicDataTypeSkel.h>
#include <rtm/idl/ExtendedDataTypesSkel.h>
#include <rtm/idl/InterfaceDataTypesSkel.h>

#include <type_traits>

namespace rtctl {

namespace {

template <class T>
void decodeAs(const unsigned char* data, std::size_t size, bool little_endian, CORBA::Any& out)
{
    // A read-only stream over the bytes: it does not write through the pointer.
    cdrMemoryStream stream(const_cast<unsigned char*>(data), static_cast<CORBA::ULong>(size));
    stream.setByteSwapFlag(little_endian);
    T value;
    value <<= stream;
    if (stream.checkInputOverrun(1, 1))
        throw CORBA::MARSHAL(); // bytes left over: not a record of this type
    out <<= value;
}

template <class T>
void encodeAs(const CORBA::Any& record, bool little_endian, CdrBytes& out)
{
    cdrMemoryStream stream;
    stream.setByteSwapFlag(little_endian);
    // Anys hand out enums by value and structs by pointer.
    if constexpr (std::is_enum_v<T>) {
        T value;
        if (!(record >>= value))
            throw CORBA::BAD_PARAM();
        value >>= stream;
    } else {
        const T* value = nullptr;
        if (!(record >>= value))
            throw CORBA::BAD_PARAM();
        *value >>= stream;
    }
    const auto* begin = static_cast<const unsigned char*>(stream.bufPtr());
    out.assign(begin, begin + stream.bufSize());
}

template <class T>
CORBA::TypeCode_ptr typeCodeOf()
{
    CORBA::Any any;
    any <<= T();
    return any.type();
}

template <class T>
DataCodec codec(const char* repo_id)
{
    return {repo_id, &typeCodeOf<T>, &decodeAs<T>, &encodeAs<T>};
}

// The data types of the runtime, as its IDL defines them: every type of
// BasicDataType.idl, ExtendedDataTypes.idl and InterfaceDataTypes.idl.
const std::vector<DataCodec>& codecs()
{
    static const std::vector<DataCodec> table = {
        // BasicDataType.idl
        codec<RTC::Time>("IDL:RTC/Time:1.0"),
        codec<RTC::TimedState>("IDL:RTC/TimedState:1.0"),
        codec<RTC::TimedShort>("IDL:RTC/TimedShort:1.0"),
        codec<RTC::TimedLong>("IDL:RTC/TimedLong:1.0"),
        codec<RTC::TimedUShort>("IDL:RTC/TimedUShort:1.0"),
        codec<RTC::TimedULong>("IDL:RTC/TimedULong:1.0"),
        codec<RTC::TimedFloat>("IDL:RTC/TimedFloat:1.0"),
        codec<RTC::TimedDouble>("IDL:RTC/TimedDouble:1.0"),
        codec<RTC::TimedChar>("IDL:RTC/TimedChar:1.0"),
        codec<RTC::TimedWChar>("IDL:RTC/TimedWChar:1.0"),
        codec<RTC::TimedBoolean>("IDL:RTC/TimedBoolean:1.0"),
        codec<RTC::TimedOctet>("IDL:RTC/TimedOctet:1.0"),
        codec<RTC::TimedString>("IDL:RTC/TimedString:1.0"),
        codec<RTC::TimedWString>("IDL:RTC/TimedWString:1.0"),
        codec<RTC::TimedShortSeq>("IDL:RTC/TimedShortSeq:1.0"),
        codec<RTC::TimedLongSeq>("IDL:RTC/TimedLongSeq:1.0"),
        codec<RTC::TimedUShortSeq>("IDL:RTC/TimedUShortSeq:1.0"),
        codec<RTC::TimedULongSeq>("IDL:RTC/TimedULongSeq:1.0"),
        codec<RTC::TimedFloatSeq>("IDL:RTC/TimedFloatSeq:1.0"),
        codec<RTC::TimedDoubleSeq>("IDL:RTC/TimedDoubleSeq:1.0"),
        codec<RTC::TimedCharSeq>("IDL:RTC/TimedCharSeq:1.0"),
        codec<RTC::TimedWCharSeq>("IDL:RTC/TimedWCharSeq:1.0"),
        codec<RTC::TimedBooleanSeq>("IDL:RTC/TimedBooleanSeq:1.0"),
        codec<RTC::TimedOctetSeq>("IDL:RTC/TimedOctetSeq:1.0"),
        codec<RTC::TimedStringSeq>("IDL:RTC/TimedStringSeq:1.0"),
        codec<RTC::TimedWStringSeq>("IDL:RTC/TimedWStringSeq:1.0"),
        // ExtendedDataTypes.idl
        codec<RTC::RGBColour>("IDL:RTC/RGBColour:1.0"),
        codec<RTC::Point2D>("IDL:RTC/Point2D:1.0"),
        codec<RTC::Vector2D>("IDL:RTC/Vector2D:1.0"),
        codec<RTC::Pose2D>("IDL:RTC/Pose2D:1.0"),
        codec<RTC::Velocity2D>("IDL:RTC/Velocity2D:1.0"),
        codec<RTC::Acceleration2D>("IDL:RTC/Acceleration2D:1.0"),
        codec<RTC::PoseVel2D>("IDL:RTC/PoseVel2D:1.0"),
        codec<RTC::Size2D>("IDL:RTC/Size2D:1.0"),
        codec<RTC::Geometry2D>("IDL:RTC/Geometry2D:1.0"),
        codec<RTC::Covariance2D>("IDL:RTC/Covariance2D:1.0"),
        codec<RTC::PointCovariance2D>("IDL:RTC/PointCovariance2D:1.0"),
        codec<RTC::Carlike>("IDL:RTC/Carlike:1.0"),
        codec<RTC::SpeedHeading2D>("IDL:RTC/SpeedHeading2D:1.0"),
        codec<RTC::Point3D>("IDL:RTC/Point3D:1.0"),
        codec<RTC::Vector3D>("IDL:RTC/Vector3D:1.0"),
        codec<RTC::Orientation3D>("IDL:RTC/Orientation3D:1.0"),
        codec<RTC::Pose3D>("IDL:RTC/Pose3D:1.0"),
        codec<RTC::Velocity3D>("IDL:RTC/Velocity3D:1.0"),
        codec<RTC::AngularVelocity3D>("IDL:RTC/AngularVelocity3D:1.0"),
        codec<RTC::Acceleration3D>("IDL:RTC/Acceleration3D:1.0"),
        codec<RTC::AngularAcceleration3D>("IDL:RTC/AngularAcceleration3D:1.0"),
        codec<RTC::PoseVel3D>("IDL:RTC/PoseVel3D:1.0"),
        codec<RTC::Size3D>("IDL:RTC/Size3D:1.0"),
        codec<RTC::Geometry3D>("IDL:RTC/Geometry3D:1.0"),
        codec<RTC::Covariance3D>("IDL:RTC/Covariance3D:1.0"),
        codec<RTC::SpeedHeading3D>("IDL:RTC/SpeedHeading3D:1.0"),
        codec<RTC::OAP>("IDL:RTC/OAP:1.0"),
        codec<RTC::TimedRGBColour>("IDL:RTC/TimedRGBColour:1.0"),
        codec<RTC::TimedPoint2D>("IDL:RTC/TimedPoint2D:1.0"),
        codec<RTC::TimedVector2D>("IDL:RTC/TimedVector2D:1.0"),
        codec<RTC::TimedPose2D>("IDL:RTC/TimedPose2D:1.0"),
        codec<RTC::TimedVelocity2D>("IDL:RTC/TimedVelocity2D:1.0"),
        codec<RTC::TimedAcceleration2D>("IDL:RTC/TimedAcceleration2D:1.0"),
        codec<RTC::TimedPoseVel2D>("IDL:RTC/TimedPoseVel2D:1.0"),
        codec<RTC::TimedSize2D>("IDL:RTC/TimedSize2D:1.0"),
        codec<RTC::TimedGeometry2D>("IDL:RTC/TimedGeometry2D:1.0"),
        codec<RTC::TimedCovariance2D>("IDL:RTC/TimedCovariance2D:1.0"),
        codec<RTC::TimedPointCovariance2D>("IDL:RTC/TimedPointCovariance2D:1.0"),
        codec<RTC::TimedCarlike>("IDL:RTC/TimedCarlike:1.0"),
        codec<RTC::TimedSpeedHeading2D>("IDL:RTC/TimedSpeedHeading2D:1.0"),
        codec<RTC::TimedPoint3D>("IDL:RTC/TimedPoint3D:1.0"),
        codec<RTC::TimedVector3D>("IDL:RTC/TimedVector3D:1.0"),
        codec<RTC::TimedOrientation3D>("IDL:RTC/TimedOrientation3D:1.0"),
        codec<RTC::TimedPose3D>("IDL:RTC/TimedPose3D:1.0"),
        codec<RTC::TimedVelocity3D>("IDL:RTC/TimedVelocity3D:1.0"),
        codec<RTC::TimedAngularVelocity3D>("IDL:RTC/TimedAngularVelocity3D:1.0"),
        codec<RTC::TimedAcceleration3D>("IDL:RTC/TimedAcceleration3D:1.0"),
        codec<RTC::TimedAngularAcceleration3D>("IDL:RTC/TimedAngularAcceleration3D:1.0"),
        codec<RTC::TimedPoseVel3D>("IDL:RTC/TimedPoseVel3D:1.0"),
        codec<RTC::TimedSize3D>("IDL:RTC/TimedSize3D:1.0"),
        codec<RTC::TimedGeometry3D>("IDL:RTC/TimedGeometry3D:1.0"),
        codec<RTC::TimedCovariance3D>("IDL:RTC/TimedCovariance3D:1.0"),
        codec<RTC::TimedSpeedHeading3D>("IDL:RTC/TimedSpeedHeading3D:1.0"),
        codec<RTC::TimedOAP>("IDL:RTC/TimedOAP:1.0"),
        // InterfaceDataTypes.idl
        codec<RTC::ActArrayActuatorPos>("IDL:RTC/ActArrayActuatorPos:1.0"),
        codec<RTC::ActArrayMultiActuatorPos>("IDL:RTC/ActArrayMultiActuatorPos:1.0"),
        codec<RTC::ActArrayActuatorSpeed>("IDL:RTC/ActArrayActuatorSpeed:1.0"),
        codec<RTC::ActArrayMultiActuatorSpeed>("IDL:RTC/ActArrayMultiActuatorSpeed:1.0"),
        codec<RTC::ActArrayActuatorCurrent>("IDL:RTC/ActArrayActuatorCurrent:1.0"),
        codec<RTC::ActArrayMultiActuatorCurrent>("IDL:RTC/ActArrayMultiActuatorCurrent:1.0"),
        codec<RTC::CameraImage>("IDL:RTC/CameraImage:1.0"),
        codec<RTC::MultiCameraImages>("IDL:RTC/MultiCameraImages:1.0"),
        codec<RTC::CameraInfo>("IDL:RTC/CameraInfo:1.0"),
        codec<RTC::GPSFixType>("IDL:RTC/GPSFixType:1.0"),
        codec<RTC::GPSTime>("IDL:RTC/GPSTime:1.0"),
        codec<RTC::GPSData>("IDL:RTC/GPSData:1.0"),
        codec<RTC::PanTiltAngles>("IDL:RTC/PanTiltAngles:1.0"),
        codec<RTC::RangerGeometry>("IDL:RTC/RangerGeometry:1.0"),
        codec<RTC::RangerConfig>("IDL:RTC/RangerConfig:1.0"),
        codec<RTC::RangeData>("IDL:RTC/RangeData:1.0"),
        codec<RTC::IntensityData>("IDL:RTC/IntensityData:1.0"),
    };
    return table;
}

} // namespace

const DataCodec* codecFor(const std::string& data_type)
{
    for (const DataCodec& c : codecs())
        if (RTC::dataport::sameDataType(data_type, c.repoId))
            return &c;
    return nullptr;
}

std::string knownDataTypes()
{
    return "the " + std::to_string(codecs().size()) +
        " types of BasicDataType.idl, ExtendedDataTypes.idl and InterfaceDataTypes.idl";
}

} // namespace rtctl
