import QtQuick

// Fifty programs for the picture of a filled Library page: a stand-in of the
// library and its sort proxy.
QtObject {
    id: fixture

    property ListModel sortModel: ListModel {
        function setSortRole(role) {}
        function protocolIndex(id) { return id - 1 }
    }

    property QtObject library: QtObject {
        property int count: fixture.sortModel.count
        function getProgramNameById(id) { return fixture.sortModel.get(id - 1).protocolName }
        function protocolType(id) { return fixture.sortModel.get(id - 1).programType }
    }

    Component.onCompleted: {
        const names = ["PCR", "Touchdown 55", "Heat Block 37", "Linear Ramp", "Flex <b>mix</b>", "Ąć–é gradient"]
        const types = [1, 5, 2, 3, 4, 1]
        for (let i = 0; i < 50; ++i) {
            sortModel.append({ programId: i + 1, programType: types[i % 6],
                               protocolName: names[i % 6] + (i >= 6 ? " (" + (Math.floor(i / 6) + 1) + ")" : ""),
                               isFavorite: i % 4 === 0, nowRunning: i === 4 })
        }
    }
}
