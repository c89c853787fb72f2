#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// Byte-to-text encoders behind one interface: callers hold only an IEncoder.
class IEncoder
{
public:
    virtual ~IEncoder() = default;

    virtual QString DecodeToText(const QString &text) const = 0;     // decoded bytes read as UTF-8
    virtual QByteArray DecodeToBytes(const QString &text) const = 0;
    virtual QString EncodeText(const QString &text) const = 0;       // encodes the UTF-8 bytes
    virtual QString EncodeBuffer(const char *data, qsizetype length) const = 0;
    virtual QString EncodeBytes(const QByteArray &bytes) const = 0;
};

using IEncoderPtr = std::shared_ptr<IEncoder>;

// The text forms are the same for every encoding; a subclass supplies the two byte operations.
class TCustomEncoder : public IEncoder
{
public:
    QString DecodeToText(const QString &text) const override;
    QString EncodeText(const QString &text) const override;
    QString EncodeBytes(const QByteArray &bytes) const override;
};
