#pragma once

class PcrCore;
class QQmlEngine;

// Prepares a QML engine for the views: import paths, context objects, meta-types
// and QML type registrations. The application and the view tests both use it, so
// the tests see exactly what the application sees.
namespace QmlEngineSetup {
void configure(QQmlEngine& engine, PcrCore& core);
}
