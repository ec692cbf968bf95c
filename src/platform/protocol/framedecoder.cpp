/*
 * Returns whole length-prefixed payloads from the buffer by reading at the consumed_ offset rather
 * than removing each frame, and compacts only now and then. A bad length latches broken_ for good.
 */
#include "platform/protocol/framedecoder.h"

namespace orval::protocol {

FrameDecoder::Result FrameDecoder::next(QByteArray* payload, QString* error)
{
    if (broken_) {
        if (error)
            *error = error_;
        return Result::Error;
    }
    const qsizetype avail = buffer_.size() - consumed_;
    if (avail < 4) {
        if (consumed_ > 0 && consumed_ == buffer_.size()) {
            buffer_.clear();
            consumed_ = 0;
        }
        return Result::NeedMore;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(buffer_.constData() + consumed_);
    // Big-endian: the bytes 00 00 01 02 give 258.
    const quint32 n = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    if (n == 0 || n > maxFrameSize_) {
        broken_ = true;
        error_ = n == 0 ? QStringLiteral("empty frame")
                        : QStringLiteral("frame of %1 bytes exceeds the limit of %2").arg(n).arg(maxFrameSize_);
        if (error)
            *error = error_;
        return Result::Error;
    }
    // The header stays unconsumed, so the next call reads the same length again once more bytes
    // have arrived.
    if (avail - 4 < qsizetype(n))
        return Result::NeedMore;
    *payload = buffer_.mid(consumed_ + 4, n);
    consumed_ += 4 + n;
    // Drop what was consumed once it is a good part of the buffer, so a long-lived
    // connection does not keep every byte it ever read.
    if (consumed_ == buffer_.size()) {
        buffer_.clear();
        consumed_ = 0;
    } else if (consumed_ > 64 * 1024 && consumed_ * 2 > buffer_.size()) {
        buffer_.remove(0, consumed_);
        consumed_ = 0;
    }
    return Result::Frame;
}

} // namespace orval::protocol
