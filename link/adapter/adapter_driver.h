// The operations the program uses on its USB-serial adapter. Every call returns
// a status where 0 means success. A handle stays as it is after close: calls on
// a closed or never-opened handle simply fail.
#pragma once

#include <cstdint>
#include <string>

namespace hb::adapter {

using Handle = uint64_t;
inline constexpr Handle kInvalidHandle = 0;

enum Status : int {
    kOk = 0,
    kBadHandle = 1,
    kDeviceNotFound = 2,
    kDeviceNotOpened = 3,
    kIoError = 4,
    kInvalidParameter = 6,
    kNotSupported = 17,
    kOtherError = 18,
};

// Event flag of getStatus: received bytes were dropped because the adapter's
// receive queue was full (the program counts it as a purge).
inline constexpr uint32_t kEventRxOverflow = 0x8000;

// Purge masks.
inline constexpr uint32_t kPurgeRx = 1;
inline constexpr uint32_t kPurgeTx = 2;

// Data characteristics codes.
inline constexpr uint8_t kBits7 = 7;
inline constexpr uint8_t kBits8 = 8;
inline constexpr uint8_t kStopBits1 = 0;
inline constexpr uint8_t kStopBits2 = 2;
enum Parity : uint8_t { kParityNone = 0, kParityOdd = 1, kParityEven = 2, kParityMark = 3, kParitySpace = 4 };

inline constexpr uint16_t kFlowNone = 0;

// The type code of an adapter whose type is not known.
inline constexpr uint32_t kTypeUnknown = 0xFFFFFFFF;

// Why an adapter could not be opened.
enum class OpenFailure {
    None,          // it opened, or the driver cannot say
    NoAdapter,     // no adapter with the description is there
    InUse,         // another program holds it
    NoPermission,  // the user may not open it
    Other,
};

struct DeviceInfo {
    uint32_t type = 0;  // adapter type code
    uint32_t id = 0;    // vendor id in the upper 16 bits, product id in the lower 16 bits
    std::string serial;
    std::string description;
    bool idKnown = true;  // false: id holds nothing
};

class AdapterDriver {
public:
    virtual ~AdapterDriver() = default;

    virtual int openByDescription(const std::string& description, Handle* handle) = 0;
    virtual int close(Handle h) = 0;
    virtual int setBaudRate(Handle h, int32_t baud) = 0;
    virtual int setDataCharacteristics(Handle h, uint8_t dataBits, uint8_t stopBits, uint8_t parity) = 0;
    virtual int setFlowControl(Handle h, uint16_t flow, uint8_t xon, uint8_t xoff) = 0;
    virtual int purge(Handle h, uint32_t mask) = 0;
    // Receive and transmit queue counts and event flags; only the receive count is used.
    virtual int getStatus(Handle h, uint32_t* rxQueue, uint32_t* txQueue, uint32_t* events) = 0;
    virtual int getQueueStatus(Handle h, uint32_t* rxQueue) = 0;
    // Reads up to count bytes that are already queued or arrive within a short time-out.
    virtual int read(Handle h, uint8_t* buffer, uint32_t count, uint32_t* got) = 0;
    virtual int write(Handle h, const uint8_t* data, uint32_t count, uint32_t* written) = 0;
    virtual int getDeviceInfo(Handle h, DeviceInfo* info) = 0;
    virtual int eeUserAreaSize(Handle h, uint32_t* size) = 0;
    virtual int eeUserAreaRead(Handle h, uint8_t* buffer, uint32_t count, uint32_t* got) = 0;
    virtual int eeUserAreaWrite(Handle h, const uint8_t* data, uint32_t count) = 0;

    // Why the last openByDescription failed, in words for the user ("" when it
    // succeeded or the driver cannot say), and as a kind.
    virtual std::string lastOpenError() const { return {}; }
    virtual OpenFailure lastOpenFailure() const { return OpenFailure::None; }
    // Why the last EEPROM user-area operation failed, in words for the user
    // ("" when it worked or the driver cannot say).
    virtual std::string lastEepromError() const { return {}; }
};

}  // namespace hb::adapter
