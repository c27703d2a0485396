import QtQuick

// Sharing is not offered on the desktop; the page menu keeps its entry disabled.
Item {}
