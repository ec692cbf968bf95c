// Splits a byte stream into frames: a 4-byte big-endian length, then that many bytes.
// What arrives in one read is whatever the peer happened to flush, so bytes may come
// in any chunking; the decoder keeps partial frames until they are complete.
#pragma once

#include "platform/protocol/message.h"

#include <QByteArray>
#include <QString>

namespace orval::protocol {

class FrameDecoder {
public:
    enum class Result { NeedMore, Frame, Error };

    explicit FrameDecoder(quint32 maxFrameSize = kMaxFrameSize)
        : maxFrameSize_(maxFrameSize)
    {
    }

    void append(const char* data, qsizetype size) { buffer_.append(data, size); }
    void append(const QByteArray& data) { buffer_.append(data); }

    // The next complete payload, if there is one. After an Error the stream is unusable
    // (its framing is lost) and every later call gives Error again.
    Result next(QByteArray* payload, QString* error = nullptr);

    qsizetype buffered() const { return buffer_.size() - consumed_; }

private:
    QByteArray buffer_;
    qsizetype consumed_ = 0;
    quint32 maxFrameSize_;
    bool broken_ = false;
    QString error_;
};

} // namespace orval::protocol
