/*
 * Builds and reads the cycler's messages: a type byte, then a varint length, then the serialized
 * protobuf body. It also fills in the generation-4 version reply and program kinds. read() undoes
 * message() for the part after the type byte.
 */
#include "ctpcycler.h"

QByteArray CyclerSchemaV4::ctpVersion() {
    ProtocolV4::CTP_version version;
    version.set_ctp_majorversion(1);
    version.set_ctp_minorversion(0);
    return CyclerMessages::message(CyclerMessages::CtpVersion, version);
}

void CyclerSchemaV4::setProgramKinds(Settings* settings) {
    settings->set_pcr(1);
    settings->set_hb(1);
    settings->set_lr(1);
    settings->set_flex(1);
}

QByteArray CyclerMessages::message(int type, const google::protobuf::MessageLite& body) {
    const std::string bytes = body.SerializeAsString();
    QByteArray payload(1, char(type));
    // Each byte carries seven bits, and a set top bit means more bytes follow. For example, a body
    // of 300 bytes gets the prefix 0xAC then 0x02.
    for (quint32 length = quint32(bytes.size());; length >>= 7) {
        if (length < 0x80) {
            payload.append(char(length));
            break;
        }
        payload.append(char((length & 0x7F) | 0x80));
    }
    payload.append(bytes.data(), qsizetype(bytes.size()));
    return payload;
}

bool CyclerMessages::read(const QByteArray& payload, google::protobuf::MessageLite* body) {
    quint32 length = 0;
    int at = 1;
    for (int shift = 0; at < payload.size() && shift < 32; shift += 7) {
        const quint8 byte = quint8(payload[at++]);
        length |= quint32(byte & 0x7F) << shift;
        if (!(byte & 0x80)) {
            // The declared length must fit within the bytes that arrived.
            return at + int(length) <= payload.size() &&
                   body->ParseFromArray(payload.constData() + at, int(length));
        }
    }
    return false;
}
