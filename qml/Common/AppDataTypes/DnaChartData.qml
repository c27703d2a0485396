pragma Singleton
import QtQuick

// Constants of the DNA chart: the cycles it shows and the rounded labels of its
// value axis, one entry per cycle from 0 to 40.
QtObject {
    readonly property int maxAllowedCycles: 40
    readonly property real maxDnaCopiesValue: 1099511627776

    readonly property var dnaLabels: [
        { bottom: { text: "", value: 0 }, top: { text: "1", value: 1 } },
        { bottom: { text: "1", value: 1 }, top: { text: "2", value: 2 } },
        { bottom: { text: "2", value: 2 }, top: { text: "4", value: 4 } },
        { bottom: { text: "4", value: 4 }, top: { text: "8", value: 8 } },
        { bottom: { text: "8", value: 8 }, top: { text: "16", value: 16 } },
        { bottom: { text: "16", value: 16 }, top: { text: "32", value: 32 } },
        { bottom: { text: "32", value: 32 }, top: { text: "64", value: 64 } },
        { bottom: { text: "64", value: 64 }, top: { text: "128", value: 128 } },
        { bottom: { text: "128", value: 128 }, top: { text: "256", value: 256 } },
        { bottom: { text: "256", value: 256 }, top: { text: "512", value: 512 } },
        { bottom: { text: "512", value: 512 }, top: { text: "1K", value: 1024 } },
        { bottom: { text: "1K", value: 1024 }, top: { text: "2K", value: 2048 } },
        { bottom: { text: "2K", value: 2048 }, top: { text: "4K", value: 4096 } },
        { bottom: { text: "4K", value: 4096 }, top: { text: "8K", value: 8192 } },
        { bottom: { text: "8K", value: 8192 }, top: { text: "16K", value: 16384 } },
        { bottom: { text: "16K", value: 16384 }, top: { text: "32K", value: 32768 } },
        { bottom: { text: "32K", value: 32768 }, top: { text: "64K", value: 65536 } },
        { bottom: { text: "75K", value: 65536 }, top: { text: "150K", value: 131072 } },
        { bottom: { text: "150K", value: 131072 }, top: { text: "300K", value: 262144 } },
        { bottom: { text: "300K", value: 262144 }, top: { text: "600K", value: 524288 } },
        { bottom: { text: "600K", value: 524288 }, top: { text: "1.2M", value: 1048576 } },
        { bottom: { text: "1.2M", value: 1048576 }, top: { text: "2.4M", value: 2097152 } },
        { bottom: { text: "2.5M", value: 2097152 }, top: { text: "5M", value: 4194304 } },
        { bottom: { text: "5M", value: 4194304 }, top: { text: "10M", value: 8388608 } },
        { bottom: { text: "9M", value: 8388608 }, top: { text: "18M", value: 16777216 } },
        { bottom: { text: "18M", value: 16777216 }, top: { text: "36M", value: 33554432 } },
        { bottom: { text: "35M", value: 33554432 }, top: { text: "70M", value: 67108864 } },
        { bottom: { text: "70M", value: 67108864 }, top: { text: "140M", value: 134217728 } },
        { bottom: { text: "140M", value: 134217728 }, top: { text: "280M", value: 268435456 } },
        { bottom: { text: "280M", value: 268435456 }, top: { text: "560M", value: 536870912 } },
        { bottom: { text: "560M", value: 536870912 }, top: { text: "1.12B", value: 1073741824 } },
        { bottom: { text: "1.2B", value: 1073741824 }, top: { text: "2.4B", value: 2147483648 } },
        { bottom: { text: "2.4B", value: 2147483648 }, top: { text: "4.8B", value: 4294967296 } },
        { bottom: { text: "4.8B", value: 4294967296 }, top: { text: "9.6B", value: 8589934592 } },
        { bottom: { text: "9B", value: 8589934592 }, top: { text: "18B", value: 17179869184 } },
        { bottom: { text: "18B", value: 17179869184 }, top: { text: "36B", value: 34359738368 } },
        { bottom: { text: "36B", value: 34359738368 }, top: { text: "72B", value: 68719476736 } },
        { bottom: { text: "72B", value: 68719476736 }, top: { text: "144B", value: 137000000000 } },
        { bottom: { text: "144B", value: 137000000000 }, top: { text: "288B", value: 275000000000 } },
        { bottom: { text: "288B", value: 275000000000 }, top: { text: "576B", value: 550000000000 } },
        { bottom: { text: "576B", value: 550000000000 }, top: { text: "1T", value: 1100000000000 } }
    ]
}
