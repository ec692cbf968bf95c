// Status numbers carried in replies and hellos. They are the HRESULT values of the
// debugger's COM-like layer (platform/com.h), repeated here so that the script hosts
// can use the protocol without that layer.
#pragma once

#include <QtGlobal>

namespace orval::protocol::status {

constexpr qint32 fromBits(quint32 v) { return qint32(v); }

inline constexpr qint32 Ok = 0;
inline constexpr qint32 False = 1;
inline constexpr qint32 NotImpl = fromBits(0x80004001u);      // unknown request
inline constexpr qint32 NoInterface = fromBits(0x80004002u);
inline constexpr qint32 Abort = fromBits(0x80004004u);        // evaluation aborted
inline constexpr qint32 Fail = fromBits(0x80004005u);
inline constexpr qint32 Unexpected = fromBits(0x8000FFFFu);
inline constexpr qint32 InvalidArg = fromBits(0x80070057u);   // malformed arguments
inline constexpr qint32 Timeout = fromBits(0x80AD0001u);      // no answer in time
inline constexpr qint32 Disconnected = fromBits(0x80AD0002u); // connection closed
inline constexpr qint32 Stale = fromBits(0x80AD0003u);        // unknown or expired handle
inline constexpr qint32 NotStopped = fromBits(0x80AD0004u);   // needs a stopped application
inline constexpr qint32 Busy = fromBits(0x80AD0005u);         // another debugger is connected
inline constexpr qint32 Refused = fromBits(0x80AD0006u);      // hello refused

} // namespace orval::protocol::status
