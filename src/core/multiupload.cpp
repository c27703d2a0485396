/*
 * Tracks an upload of one program to several devices. Finish clears every field, so the next start
 * begins from nothing.
 */
#include "multiupload.h"

#include <algorithm>
#include <utility>

void MultiUpload::start(int programId, const QList<Target>& targets) {
    m_programId = programId;
    // A device already queued is not added twice, so a paused upload given more devices still
    // reaches each one once.
    for (const Target& target : targets) {
        const bool held =
            std::any_of(m_pending.cbegin(), m_pending.cend(),
                        [&target](const Target& each) { return each.deviceId == target.deviceId; });
        if (!held)
            m_pending.append(target);
    }
}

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
    m_pending.clear();
    answered();
    // Hands the skipped lines over and leaves the list empty for the next upload.
    return std::exchange(m_skipped, {});
}
