#include "multiupload.h"

#include <utility>

void MultiUpload::setForAll() {
    if (isActive())
        m_forAll = true;
}

void MultiUpload::askAbout(int deviceId, const QString& deviceName) {
    m_askedDeviceId = deviceId;
    m_askedName = deviceName;
}

bool MultiUpload::isAskedAbout(int deviceId) const {
    return isActive() && deviceId != sc_none && deviceId == m_askedDeviceId;
}

void MultiUpload::answered() {
    m_askedDeviceId = sc_none;
    m_askedName.clear();
}

QStringList MultiUpload::finish() {
    m_programId = sc_none;
    m_forAll = false;
    answered();
    return std::exchange(m_skipped, {});
}
