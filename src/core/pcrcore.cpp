#include "pcrcore.h"

#include "bluetooth/bledevicescanner.h"
#include "core/appsettings.h"
#include "utils/crashhandler.h"
#include "utils/systemsleepguard.h"

PcrCore::PcrCore(QObject* parent)
    : QObject(parent)
    , m_bleScanner(new BLEDeviceScanner(this)) {
    CrashHandler::instance(this);
    new SystemSleepGuard(this);

    // The display switches follow the language at every start.
    const bool show = !AppSettings::isLanguageFrench();
    AppSettings::setValue(AppSettings::ShowDnaChart, show);
    AppSettings::setValue(AppSettings::ShowAnimationGifs, show);
}

PcrCore::~PcrCore() {
    qInfo() << "Stopping PCR Core";
    qInfo() << "Stopping PCR Core: done";
}

void PcrCore::start() {}
