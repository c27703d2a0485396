<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>AbstractDialogFrame</name>
    <message>
        <source>Temperatures below 27 %1 cannot be programmed.</source>
        <translation>Nie można zaprogramować temperatury poniżej 27 %1.</translation>
    </message>
    <message>
        <source>The form is filled incorrectly. Please correct the highlighted fields.</source>
        <translation>Formularz jest wypełniony niepoprawnie. Popraw wyróżnione pola.</translation>
    </message>
    <message>
        <source>Changes will not be saved.
 Are you sure you want to close?</source>
        <translation>Zmiany nie zostaną zapisane.
 Czy na pewno chcesz zamknąć?</translation>
    </message>
</context>
<context>
    <name>AppLocalStorage</name>
    <message>
        <source>Cannot open file to write: %1</source>
        <translation>Nie można otworzyć pliku do zapisu: %1</translation>
    </message>
    <message>
        <source>The programs could not be saved to %1: %2</source>
        <translation>Nie udało się zapisać programów w %1: %2</translation>
    </message>
    <message>
        <source>The devices could not be saved to %1: %2</source>
        <translation>Nie udało się zapisać urządzeń w %1: %2</translation>
    </message>
    <message>
        <source>the stored devices are still being read</source>
        <translation>zapisane urządzenia są jeszcze wczytywane</translation>
    </message>
    <message>
        <source>Device is incorrect</source>
        <translation>Nieprawidłowe urządzenie</translation>
    </message>
    <message>
        <source>Export file is incorrect.</source>
        <translation>Nieprawidłowy plik eksportu.</translation>
    </message>
    <message>
        <source>the file belongs to the library</source>
        <translation>plik należy do biblioteki</translation>
    </message>
    <message>
        <source>There are no programs to export.</source>
        <translation>Brak programów do eksportu.</translation>
    </message>
    <message>
        <source>No program library was found at %1.</source>
        <translation>Nie znaleziono biblioteki programów w %1.</translation>
    </message>
    <message>
        <source>%1 could not be read: %2</source>
        <translation>Nie udało się odczytać %1: %2</translation>
    </message>
    <message>
        <source>the file holds the list of known devices</source>
        <translation>plik zawiera listę znanych urządzeń</translation>
    </message>
    <message>
        <source>the file holds the application&apos;s settings</source>
        <translation>plik zawiera ustawienia aplikacji</translation>
    </message>
    <message>
        <source>the application kept the file aside</source>
        <translation>aplikacja odłożyła ten plik na bok</translation>
    </message>
    <message>
        <source>the file is the application&apos;s log</source>
        <translation>plik jest dziennikiem aplikacji</translation>
    </message>
</context>
<context>
    <name>AppStyle</name>
    <message>
        <source>Device is busy</source>
        <translation>Urządzenie jest zajęte</translation>
    </message>
    <message>
        <source>The device is busy, try again in a moment.</source>
        <translation>Urządzenie jest zajęte, spróbuj ponownie za chwilę.</translation>
    </message>
    <message>
        <source>The device is connected via a different communication channel or with other Quorvin application.</source>
        <translation>Urządzenie jest połączone innym kanałem komunikacji lub z inną aplikacją Quorvin.</translation>
    </message>
</context>
<context>
    <name>ConfirmWindow</name>
    <message>
        <source>No</source>
        <translation>Nie</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Tak</translation>
    </message>
</context>
<context>
    <name>CyclesRow</name>
    <message>
        <source>Number of cycles </source>
        <translation>Liczba cykli </translation>
    </message>
</context>
<context>
    <name>DeviceBaseInfo</name>
    <message>
        <source>Model:</source>
        <translation>Model:</translation>
    </message>
    <message>
        <source>BLE name:</source>
        <translation>Nazwa BLE:</translation>
    </message>
    <message>
        <source>Firmware:</source>
        <translation>Firmware:</translation>
    </message>
</context>
<context>
    <name>DeviceStatusText</name>
    <message>
        <source>Busy</source>
        <translation>Zajęte</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Połączono</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Łączenie...</translation>
    </message>
    <message>
        <source>Plugged in</source>
        <translation>Podłączone</translation>
    </message>
    <message>
        <source>Click icon to connect</source>
        <translation>Kliknij ikonę, aby połączyć</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Błąd</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
</context>
<context>
    <name>DevicesList</name>
    <message>
        <source>Do you want to delete the &apos;%1&apos; device?</source>
        <translation>Czy chcesz usunąć urządzenie „%1”?</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Nieznane</translation>
    </message>
    <message>
        <source>Serial number: %1
BLE id: %2</source>
        <translation>Numer seryjny: %1
ID BLE: %2</translation>
    </message>
    <message>
        <source>Auto start
</source>
        <translation>Autostart
</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>WŁ.</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>WYŁ.</translation>
    </message>
    <message>
        <source>DISCONNECT</source>
        <translation>ROZŁĄCZ</translation>
    </message>
    <message>
        <source>CONNECT</source>
        <translation>POŁĄCZ</translation>
    </message>
    <message>
        <source>EDIT</source>
        <translation>EDYTUJ</translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation>USUŃ</translation>
    </message>
    <message>
        <source>INFO</source>
        <translation>INFO</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Ostrzeżenie</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>Device details</source>
        <translation>Szczegóły urządzenia</translation>
    </message>
</context>
<context>
    <name>DevicesPage</name>
    <message>
        <source>Devices</source>
        <translation>Urządzenia</translation>
    </message>
</context>
<context>
    <name>DialogFormattedTimeTextField</name>
    <message>
        <source>hh</source>
        <translation>gg</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>ss</source>
        <translation>ss</translation>
    </message>
</context>
<context>
    <name>DialogSlider</name>
    <message>
        <source> min</source>
        <translation> min</translation>
    </message>
</context>
<context>
    <name>DialogTempTextField</name>
    <message>
        <source>Temp</source>
        <translation>Temp.</translation>
    </message>
</context>
<context>
    <name>DialogTimeTextField</name>
    <message>
        <source>Time</source>
        <translation>Czas</translation>
    </message>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
</context>
<context>
    <name>FirstPcrStep</name>
    <message>
        <source>PCR</source>
        <translation>PCR</translation>
    </message>
    <message>
        <source>Heated lid</source>
        <translation>Podgrzewana pokrywa</translation>
    </message>
    <message>
        <source>Initial denaturation</source>
        <translation>Denaturacja wstępna</translation>
    </message>
    <message>
        <source>Denaturation</source>
        <translation>Denaturacja</translation>
    </message>
    <message>
        <source>Annealing</source>
        <translation>Hybrydyzacja</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Wydłużanie</translation>
    </message>
    <message>
        <source>Final extension</source>
        <translation>Końcowe wydłużanie</translation>
    </message>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
</context>
<context>
    <name>FlexDialog</name>
    <message>
        <source>PCR</source>
        <translation>PCR</translation>
    </message>
    <message>
        <source>Touchdown</source>
        <translation>Touchdown</translation>
    </message>
    <message>
        <source>Heat Block</source>
        <translation>Blok grzejny</translation>
    </message>
    <message>
        <source>Linear Ramp</source>
        <translation>Rampa liniowa</translation>
    </message>
    <message>
        <source>New Flex protocol</source>
        <translation>Nowy protokół Flex</translation>
    </message>
    <message>
        <source>Edit Flex protocol</source>
        <translation>Edycja protokołu Flex</translation>
    </message>
    <message>
        <source>Heated lid</source>
        <translation>Podgrzewana pokrywa</translation>
    </message>
    <message>
        <source>Final cooling</source>
        <translation>Chłodzenie końcowe</translation>
    </message>
    <message>
        <source>Add step:</source>
        <translation>Dodaj krok:</translation>
    </message>
    <message>
        <source>At least one step must be added.</source>
        <translation>Należy dodać co najmniej jeden krok.</translation>
    </message>
</context>
<context>
    <name>HeatBlockDialog</name>
    <message>
        <source>New Heat Block protocol</source>
        <translation>Nowy protokół Blok grzejny</translation>
    </message>
    <message>
        <source>Edit Heat Block protocol</source>
        <translation>Edycja protokołu Blok grzejny</translation>
    </message>
</context>
<context>
    <name>HeatBlockStep</name>
    <message>
        <source>Heat Block</source>
        <translation>Blok grzejny</translation>
    </message>
    <message>
        <source>Heated lid</source>
        <translation>Podgrzewana pokrywa</translation>
    </message>
</context>
<context>
    <name>InfoDialog</name>
    <message>
        <source>Close</source>
        <translation>Zamknij</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Informacja</translation>
    </message>
</context>
<context>
    <name>LanguageModel</name>
    <message>
        <source>Language</source>
        <translation>Język</translation>
    </message>
    <message>
        <source>Language will be changed to &lt;b&gt;%1&lt;/b&gt; with next application restart</source>
        <translation>Język zostanie zmieniony na &lt;b&gt;%1&lt;/b&gt; przy następnym uruchomieniu aplikacji.</translation>
    </message>
</context>
<context>
    <name>LanguageSelectWindow</name>
    <message>
        <source>Language</source>
        <translation>Język</translation>
    </message>
    <message>
        <source>Select your language:</source>
        <translation>Wybierz język:</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>LibraryExportDialog</name>
    <message>
        <source>Choose file to export to</source>
        <translation>Wybierz plik eksportu</translation>
    </message>
    <message>
        <source>Library files (*.plf *.plfx)</source>
        <translation>Pliki biblioteki (*.plf *.plfx)</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Eksportuj</translation>
    </message>
</context>
<context>
    <name>LibraryImportDialog</name>
    <message>
        <source>Choose file(s) to import</source>
        <translation>Wybierz pliki do zaimportowania</translation>
    </message>
    <message>
        <source>Library files (*.plf *.plfx)</source>
        <translation>Pliki biblioteki (*.plf *.plfx)</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importuj</translation>
    </message>
</context>
<context>
    <name>LibraryList</name>
    <message>
        <source>Running</source>
        <translation>W toku</translation>
    </message>
    <message>
        <source>FLEX</source>
        <translation>FLEX</translation>
    </message>
    <message>
        <source>RUN</source>
        <translation>URUCHOM</translation>
    </message>
    <message>
        <source>EDIT</source>
        <translation>EDYTUJ</translation>
    </message>
    <message>
        <source>COPY</source>
        <translation>KOPIUJ</translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation>USUŃ</translation>
    </message>
</context>
<context>
    <name>LibraryPage</name>
    <message>
        <source>Do you want to delete the &apos;%1&apos; protocol?</source>
        <translation>Czy chcesz usunąć protokół „%1”?</translation>
    </message>
    <message>
        <source>Library</source>
        <translation>Biblioteka</translation>
    </message>
    <message>
        <source>THERE ARE NO PROTOCOLS IN THE LIBRARY.</source>
        <translation>BRAK PROTOKOŁÓW W BIBLIOTECE.</translation>
    </message>
    <message>
        <source>PCR</source>
        <translation>PCR</translation>
    </message>
    <message>
        <source>Heat Block</source>
        <translation>Blok grzejny</translation>
    </message>
    <message>
        <source>Linear Ramp</source>
        <translation>Rampa liniowa</translation>
    </message>
    <message>
        <source>Flex</source>
        <translation>Flex</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Ostrzeżenie</translation>
    </message>
</context>
<context>
    <name>LidHot</name>
    <message>
        <source>LID HOT</source>
        <translation>GORĄCA POKRYWA</translation>
    </message>
</context>
<context>
    <name>LinearRampDialog</name>
    <message>
        <source>New Linear Ramp protocol</source>
        <translation>Nowy protokół Rampa liniowa</translation>
    </message>
    <message>
        <source>Edit Linear Ramp protocol</source>
        <translation>Edycja protokołu Rampa liniowa</translation>
    </message>
</context>
<context>
    <name>LinearRampStep</name>
    <message>
        <source>Linear Ramp</source>
        <translation>Rampa liniowa</translation>
    </message>
    <message>
        <source>Start temp</source>
        <translation>Temp. początkowa</translation>
    </message>
    <message>
        <source>End temp</source>
        <translation>Temp. końcowa</translation>
    </message>
    <message>
        <source>min</source>
        <translation>min</translation>
    </message>
</context>
<context>
    <name>MainMenu</name>
    <message>
        <source>Library</source>
        <translation>Biblioteka</translation>
    </message>
    <message>
        <source>Monitor</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Urządzenia</translation>
    </message>
</context>
<context>
    <name>OkWarningWindow</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>PCR::InfoMessages</name>
    <message>
        <source>Device is busy</source>
        <translation>Urządzenie jest zajęte</translation>
    </message>
    <message>
        <source>The %1 device is busy, try again in a moment.</source>
        <translation>Urządzenie %1 jest zajęte, spróbuj ponownie za chwilę.</translation>
    </message>
</context>
<context>
    <name>PCRConst</name>
    <message>
        <source>PCR</source>
        <translation>PCR</translation>
    </message>
    <message>
        <source>Heat Block</source>
        <translation>Blok grzejny</translation>
    </message>
    <message>
        <source>Linear Ramp</source>
        <translation>Rampa liniowa</translation>
    </message>
    <message>
        <source>Touchdown</source>
        <translation>Touchdown</translation>
    </message>
    <message>
        <source>Flex</source>
        <translation>Flex</translation>
    </message>
</context>
<context>
    <name>PageMenu</name>
    <message>
        <source>Import protocol library</source>
        <translation>Importuj bibliotekę protokołów</translation>
    </message>
    <message>
        <source>Export protocol library</source>
        <translation>Eksportuj bibliotekę protokołów</translation>
    </message>
    <message>
        <source>Export run data</source>
        <translation>Eksportuj dane przebiegu</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Język</translation>
    </message>
    <message>
        <source>Hide DNA count chart</source>
        <translation>Ukryj wykres liczby kopii DNA</translation>
    </message>
    <message>
        <source>Show DNA count chart</source>
        <translation>Pokaż wykres liczby kopii DNA</translation>
    </message>
    <message>
        <source>Hide animations</source>
        <translation>Ukryj animacje</translation>
    </message>
    <message>
        <source>Show animations</source>
        <translation>Pokaż animacje</translation>
    </message>
    <message>
        <source>Version %1:%2</source>
        <translation>Wersja %1:%2</translation>
    </message>
</context>
<context>
    <name>PcrCore</name>
    <message>
        <source>Protocol not loaded</source>
        <translation>Nie wczytano protokołu</translation>
    </message>
    <message>
        <source>The protocol &quot;%1&quot; could not be read and was left out.</source>
        <translation>Nie udało się odczytać protokołu „%1”, więc go pominięto.</translation>
    </message>
    <message>
        <source>Protocols not loaded</source>
        <translation>Nie wczytano protokołów</translation>
    </message>
    <message>
        <source>%1 protocol(s) of the library could not be read. They are kept unchanged in the library file.</source>
        <translation>Nie udało się odczytać protokołów z biblioteki (%1). Pozostają niezmienione w pliku biblioteki.</translation>
    </message>
    <message>
        <source>Protocol not supported</source>
        <translation>Protokół nieobsługiwany</translation>
    </message>
    <message>
        <source>does not support this type of protocol.</source>
        <translation>nie obsługuje tego typu protokołu.</translation>
    </message>
    <message>
        <source>%1 is running</source>
        <translation>%1 wykonuje protokół</translation>
    </message>
    <message>
        <source>Do you want to restart the current protocol &quot;%1&quot;?</source>
        <translation>Czy chcesz ponownie uruchomić bieżący protokół „%1”?</translation>
    </message>
    <message>
        <source>Do you want to stop the current protocol &quot;%1&quot; and start the new protocol &quot;%2&quot;?</source>
        <translation>Czy chcesz zatrzymać bieżący protokół „%1” i uruchomić nowy protokół „%2”?</translation>
    </message>
    <message>
        <source>Protocol cannot be removed</source>
        <translation>Nie można zamknąć protokołu</translation>
    </message>
    <message>
        <source>Protocol is now running. Protocol must be stopped before closing tab.</source>
        <translation>Protokół jest w toku. Zatrzymaj protokół przed zamknięciem karty.</translation>
    </message>
    <message>
        <source>Device is not powered. Device must be disconnected or protocol must be stopped before closing tab.</source>
        <translation>Urządzenie nie jest zasilane. Przed zamknięciem karty rozłącz urządzenie lub zatrzymaj protokół.</translation>
    </message>
    <message>
        <source>Library not saved</source>
        <translation>Nie zapisano biblioteki</translation>
    </message>
    <message>
        <source>Protocol cannot be deleted</source>
        <translation>Nie można usunąć protokołu</translation>
    </message>
    <message>
        <source>Protocol is now running. Please stop protocol before deleting.</source>
        <translation>Protokół jest w toku. Zatrzymaj go przed usunięciem.</translation>
    </message>
    <message>
        <source>Protocol parsing issue</source>
        <translation>Błąd odczytu protokołu</translation>
    </message>
    <message>
        <source>It is not possible to read a protocol from the %1 device - please run a new protocol.</source>
        <translation>Nie można odczytać protokołu z urządzenia %1 — uruchom nowy protokół.</translation>
    </message>
    <message>
        <source>Device unavailable</source>
        <translation>Urządzenie niedostępne</translation>
    </message>
    <message>
        <source>Connect to device failed. Please check in system settings if bluetooth is on and if device is paired and powered.</source>
        <translation>Nie udało się połączyć z urządzeniem. Sprawdź w ustawieniach systemu, czy Bluetooth jest włączony, a urządzenie sparowane i zasilane.</translation>
    </message>
    <message>
        <source>Protocol not sent</source>
        <translation>Nie wysłano protokołu</translation>
    </message>
    <message>
        <source>Due to connection problem, previously chosen protocol was not sent to the device. Application will show protocol currently running on the device.</source>
        <translation>Z powodu problemu z połączeniem wybrany protokół nie został wysłany do urządzenia. Aplikacja pokaże protokół wykonywany obecnie przez urządzenie.</translation>
    </message>
    <message>
        <source>Import failed</source>
        <translation>Import nie powiódł się</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>Eksport nie powiódł się</translation>
    </message>
    <message>
        <source>Invalid device id.</source>
        <translation>Nieprawidłowy identyfikator urządzenia.</translation>
    </message>
    <message>
        <source>Export run data failed.</source>
        <translation>Eksport danych przebiegu nie powiódł się.</translation>
    </message>
    <message>
        <source>Settings not loaded</source>
        <translation>Nie wczytano ustawień</translation>
    </message>
    <message>
        <source>The settings file could not be read; the default settings are used. The old file was kept as %1.</source>
        <translation>Nie można odczytać pliku ustawień; używane są ustawienia domyślne. Stary plik zachowano jako %1.</translation>
    </message>
    <message>
        <source>The settings file %1 could not be read and could not be set aside. The default settings are used, and changed settings are not kept.</source>
        <translation>Nie można odczytać pliku ustawień %1 ani odłożyć go na bok. Używane są ustawienia domyślne, a zmienione ustawienia nie są zachowywane.</translation>
    </message>
    <message>
        <source>Settings not saved</source>
        <translation>Nie zapisano ustawień</translation>
    </message>
    <message>
        <source>The settings could not be written to %1. Changed settings are not kept.</source>
        <translation>Nie można zapisać ustawień w %1. Zmienione ustawienia nie zostaną zachowane.</translation>
    </message>
    <message>
        <source>Library not loaded</source>
        <translation>Nie wczytano biblioteki</translation>
    </message>
    <message>
        <source>The program library could not be read; the library starts empty. The old file was kept as %1.</source>
        <translation>Nie można odczytać biblioteki programów; biblioteka jest pusta. Stary plik zachowano jako %1.</translation>
    </message>
    <message>
        <source>Devices not loaded</source>
        <translation>Nie wczytano urządzeń</translation>
    </message>
    <message>
        <source>The list of known devices could not be read. The old file was kept as %1.</source>
        <translation>Nie można odczytać listy znanych urządzeń. Stary plik zachowano jako %1.</translation>
    </message>
    <message>
        <source>The protocol was not sent to these devices:</source>
        <translation>Protokół nie został wysłany do tych urządzeń:</translation>
    </message>
    <message>
        <source>%1 is no longer connected.</source>
        <translation>%1 nie jest już połączone.</translation>
    </message>
    <message>
        <source>%1: the protocol was deleted before it could be sent.</source>
        <translation>%1: protokół został usunięty, zanim udało się go wysłać.</translation>
    </message>
    <message>
        <source>Settings not changed</source>
        <translation>Ustawienia nie zostały zmienione</translation>
    </message>
    <message>
        <source>The device %1 did not take the new name or auto start setting; it keeps its own.</source>
        <translation>Urządzenie %1 nie przyjęło nowej nazwy ani ustawienia automatycznego startu; zachowuje własne.</translation>
    </message>
    <message>
        <source>Command not sent</source>
        <translation>Polecenie nie zostało wysłane</translation>
    </message>
    <message>
        <source>The play command did not reach the device.</source>
        <translation>Polecenie uruchomienia nie dotarło do urządzenia.</translation>
    </message>
    <message>
        <source>The pause command did not reach the device.</source>
        <translation>Polecenie wstrzymania nie dotarło do urządzenia.</translation>
    </message>
    <message>
        <source>The stop command did not reach the device.</source>
        <translation>Polecenie zatrzymania nie dotarło do urządzenia.</translation>
    </message>
    <message>
        <source>The restart command did not reach the device.</source>
        <translation>Polecenie ponownego uruchomienia nie dotarło do urządzenia.</translation>
    </message>
    <message>
        <source>The rename command did not reach the device.</source>
        <translation>Polecenie zmiany nazwy nie dotarło do urządzenia.</translation>
    </message>
    <message>
        <source>Settings file written anew</source>
        <translation>Plik ustawień zapisany od nowa</translation>
    </message>
    <message>
        <source>Some lines of the settings file could not be kept and were left out; the settings were kept. The old file was kept as %1.</source>
        <translation>Niektórych wierszy pliku ustawień nie dało się zachować i zostały pominięte; ustawienia zostały zachowane. Stary plik zachowano jako %1.</translation>
    </message>
    <message>
        <source>The device does not send its state. Please unplug it and plug it in again.</source>
        <translation>Urządzenie nie przesyła swojego stanu. Odłącz je i podłącz ponownie.</translation>
    </message>
</context>
<context>
    <name>PcrDialog</name>
    <message>
        <source>New PCR protocol</source>
        <translation>Nowy protokół PCR</translation>
    </message>
    <message>
        <source>Edit PCR protocol</source>
        <translation>Edycja protokołu PCR</translation>
    </message>
</context>
<context>
    <name>PcrStep</name>
    <message>
        <source>PCR</source>
        <translation>PCR</translation>
    </message>
    <message>
        <source>Denaturation</source>
        <translation>Denaturacja</translation>
    </message>
    <message>
        <source>Annealing</source>
        <translation>Hybrydyzacja</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Wydłużanie</translation>
    </message>
</context>
<context>
    <name>Program</name>
    <message>
        <source>On</source>
        <translation>Wł.</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Wył.</translation>
    </message>
    <message>
        <source>Final cooling</source>
        <translation>Chłodzenie końcowe</translation>
    </message>
    <message>
        <source>Heated lid</source>
        <translation>Podgrzewana pokrywa</translation>
    </message>
    <message>
        <source>Step %1:</source>
        <translation>Krok %1:</translation>
    </message>
    <message>
        <source>Initial denaturation</source>
        <translation>Denaturacja wstępna</translation>
    </message>
    <message>
        <source>Denaturation</source>
        <translation>Denaturacja</translation>
    </message>
    <message>
        <source>Annealing</source>
        <translation>Hybrydyzacja</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Wydłużanie</translation>
    </message>
    <message>
        <source>Number of cycles</source>
        <translation>Liczba cykli</translation>
    </message>
    <message>
        <source>Final extension</source>
        <translation>Końcowe wydłużanie</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Czas</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>Temperatura</translation>
    </message>
    <message>
        <source>Start temperature</source>
        <translation>Temperatura początkowa</translation>
    </message>
    <message>
        <source>Final temperature</source>
        <translation>Temperatura końcowa</translation>
    </message>
    <message>
        <source>Annealing end</source>
        <translation>Koniec hybrydyzacji</translation>
    </message>
    <message>
        <source>Extension end</source>
        <translation>Koniec wydłużania</translation>
    </message>
</context>
<context>
    <name>ProgramExporter</name>
    <message>
        <source>%1 could not be written: %2</source>
        <translation>Nie udało się zapisać %1: %2</translation>
    </message>
    <message>
        <source>%1 could not be read: %2</source>
        <translation>Nie udało się odczytać %1: %2</translation>
    </message>
    <message>
        <source>the file is larger than %1 bytes</source>
        <translation>plik jest większy niż %1 bajtów</translation>
    </message>
    <message>
        <source>the file holds more than %1 documents</source>
        <translation>plik zawiera więcej niż %1 dokumentów</translation>
    </message>
    <message>
        <source>the file holds more than %1 programs</source>
        <translation>plik zawiera więcej niż %1 programów</translation>
    </message>
    <message numerus="yes">
        <source>%1: %n program(s) with invalid values were left out.</source>
        <translation>
            <numerusform>%1: pominięto %n program z nieprawidłowymi wartościami.</numerusform>
            <numerusform>%1: pominięto %n programy z nieprawidłowymi wartościami.</numerusform>
            <numerusform>%1: pominięto %n programów z nieprawidłowymi wartościami.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PropertyModel</name>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
</context>
<context>
    <name>ProtocolButtons</name>
    <message>
        <source>Save</source>
        <translation>Zapisz</translation>
    </message>
    <message>
        <source>Save and run</source>
        <translation>Zapisz i uruchom</translation>
    </message>
</context>
<context>
    <name>ProtocolEditor</name>
    <message>
        <source>New Protocol</source>
        <translation>Nowy protokół</translation>
    </message>
    <message>
        <source>Protocol name</source>
        <translation>Nazwa protokołu</translation>
    </message>
</context>
<context>
    <name>ProtocolsModel</name>
    <message>
        <source>New Protocol</source>
        <translation>Nowy protokół</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Français</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Русский</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Español</translation>
    </message>
    <message>
        <source>Invalid Step Type in YAML parser</source>
        <translation>Nieprawidłowy typ kroku w parserze YAML</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Wstrzymano</translation>
    </message>
    <message>
        <source>Running</source>
        <translation>W toku</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Zatrzymano</translation>
    </message>
    <message>
        <source>Heating lid</source>
        <translation>Nagrzewanie pokrywy</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>Wczytywanie</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>Zakończono</translation>
    </message>
    <message>
        <source>No power</source>
        <translation>Brak zasilania</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>No error</source>
        <translation>Brak błędów</translation>
    </message>
    <message>
        <source>Error 1 LB</source>
        <translation>Błąd 1 LB</translation>
    </message>
    <message>
        <source>Error 2 LL</source>
        <translation>Błąd 2 LL</translation>
    </message>
    <message>
        <source>Error 5 SB</source>
        <translation>Błąd 5 SB</translation>
    </message>
    <message>
        <source>Error 6 SL</source>
        <translation>Błąd 6 SL</translation>
    </message>
    <message>
        <source>Error 3 HB</source>
        <translation>Błąd 3 HB</translation>
    </message>
    <message>
        <source>Error 4 HL</source>
        <translation>Błąd 4 HL</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Nieznany błąd</translation>
    </message>
    <message>
        <source>Initial denaturation</source>
        <translation>Denaturacja wstępna</translation>
    </message>
    <message>
        <source>Denaturation</source>
        <translation>Denaturacja</translation>
    </message>
    <message>
        <source>Annealing</source>
        <translation>Hybrydyzacja</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Wydłużanie</translation>
    </message>
    <message>
        <source>Cycle</source>
        <translation>Cykl</translation>
    </message>
    <message>
        <source>Final extension</source>
        <translation>Końcowe wydłużanie</translation>
    </message>
    <message>
        <source>Cool down</source>
        <translation>Chłodzenie</translation>
    </message>
    <message>
        <source>Initialization</source>
        <translation>Inicjalizacja</translation>
    </message>
    <message>
        <source> h </source>
        <translation> h </translation>
    </message>
    <message>
        <source> m </source>
        <translation> min </translation>
    </message>
    <message>
        <source> s</source>
        <translation> s</translation>
    </message>
</context>
<context>
    <name>QuestionDialog</name>
    <message>
        <source>No</source>
        <translation>Nie</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Tak</translation>
    </message>
    <message>
        <source>Yes to All</source>
        <translation>Tak dla wszystkich</translation>
    </message>
</context>
<context>
    <name>RunDataExportDialog</name>
    <message>
        <source>Choose file to export to</source>
        <translation>Wybierz plik eksportu</translation>
    </message>
    <message>
        <source>Csv file (*.csv)</source>
        <translation>Plik CSV (*.csv)</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Eksportuj</translation>
    </message>
</context>
<context>
    <name>RunDialog</name>
    <message>
        <source>Select PCR machine</source>
        <translation>Wybierz termocykler</translation>
    </message>
    <message>
        <source>No PCR machine connected</source>
        <translation>Brak podłączonego termocyklera</translation>
    </message>
    <message>
        <source>Upload</source>
        <translation>Wyślij</translation>
    </message>
    <message>
        <source>Click OK to connect a Quorvin</source>
        <translation>Kliknij OK, aby podłączyć Quorvin</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>RunDnaChart</name>
    <message>
        <source>DNA copies </source>
        <translation>Kopie DNA </translation>
    </message>
    <message>
        <source>Cycle No. </source>
        <translation>Cykl nr </translation>
    </message>
</context>
<context>
    <name>RunTempChart</name>
    <message>
        <source>Sample temp: </source>
        <translation>Temp. próbki: </translation>
    </message>
    <message>
        <source>Lid temp: </source>
        <translation>Temp. pokrywy: </translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Czas</translation>
    </message>
</context>
<context>
    <name>RunningInfo</name>
    <message>
        <source>Info</source>
        <translation>Informacja</translation>
    </message>
    <message>
        <source>Protocol name: </source>
        <translation>Nazwa protokołu: </translation>
    </message>
</context>
<context>
    <name>RunningStepInfo</name>
    <message>
        <source>Step %1: %2</source>
        <translation>Krok %1: %2</translation>
    </message>
    <message>
        <source>Cycle: </source>
        <translation>Cykl: </translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 z %2</translation>
    </message>
    <message>
        <source>Step: </source>
        <translation>Krok: </translation>
    </message>
    <message>
        <source>Step time: </source>
        <translation>Czas kroku: </translation>
    </message>
    <message>
        <source>Total time: </source>
        <translation>Czas całkowity: </translation>
    </message>
</context>
<context>
    <name>SafeFile</name>
    <message>
        <source>not a regular file</source>
        <translation>to nie jest zwykły plik</translation>
    </message>
    <message>
        <source>%1 is a link that another user made in a folder open to everyone</source>
        <translation>%1 to dowiązanie utworzone przez innego użytkownika w folderze dostępnym dla wszystkich</translation>
    </message>
    <message>
        <source>%1 is a link that another user made in a folder other users may write</source>
        <translation>%1 to dowiązanie utworzone przez innego użytkownika w folderze, w którym mogą zapisywać inni użytkownicy</translation>
    </message>
</context>
<context>
    <name>SingleAppManager</name>
    <message>
        <source>Cannot start</source>
        <translation>Nie można uruchomić</translation>
    </message>
    <message>
        <source>the lock file %1 kept being replaced while it was locked</source>
        <translation>plik blokady %1 był zastępowany przy każdej próbie zablokowania</translation>
    </message>
    <message>
        <source>%1 cannot start: %2.</source>
        <translation>%1 nie może się uruchomić: %2.</translation>
    </message>
    <message>
        <source>something other than a file stands at the path of its lock file %1; remove it and start again</source>
        <translation>w miejscu jego pliku blokady %1 znajduje się coś innego niż plik; usuń to i uruchom ponownie</translation>
    </message>
    <message>
        <source>its lock file %1 cannot be made (%2)</source>
        <translation>nie można utworzyć jego pliku blokady %1 (%2)</translation>
    </message>
    <message>
        <source>no folder of the user&apos;s own could be made in %1 (%2)</source>
        <translation>nie udało się utworzyć własnego folderu użytkownika w %1 (%2)</translation>
    </message>
    <message>
        <source>%1 is not a folder that only this user owns and may enter; have it removed and start again</source>
        <translation>%1 nie jest folderem, którego właścicielem jest tylko ten użytkownik i do którego tylko on ma dostęp; poproś o jego usunięcie i uruchom ponownie</translation>
    </message>
    <message>
        <source>the temporary folder %1 cannot be used (%2)</source>
        <translation>nie można użyć folderu tymczasowego %1 (%2)</translation>
    </message>
    <message>
        <source>other users may move what the temporary folder %1 holds</source>
        <translation>inni użytkownicy mogą przenosić zawartość folderu tymczasowego %1</translation>
    </message>
    <message>
        <source>the runtime folder %1 that the session names is not a folder that only this user owns and may enter</source>
        <translation>folder uruchomieniowy %1 wskazany przez sesję nie jest folderem, którego właścicielem jest tylko ten użytkownik i do którego tylko on ma dostęp</translation>
    </message>
    <message>
        <source>another instance holds its lock file %1 but does not answer; end it and start again</source>
        <translation>inna instancja trzyma swój plik blokady %1, ale nie odpowiada; zakończ ją i uruchom ponownie</translation>
    </message>
    <message>
        <source>another instance (process %1) holds its lock file %2 but does not answer; end it and start again</source>
        <translation>inna instancja (proces %1) trzyma swój plik blokady %2, ale nie odpowiada; zakończ ją i uruchom ponownie</translation>
    </message>
</context>
<context>
    <name>SortComboBox</name>
    <message>
        <source>Sort by: </source>
        <translation>Sortuj według: </translation>
    </message>
    <message>
        <source>Most used</source>
        <translation>Najczęściej używane</translation>
    </message>
    <message>
        <source>A-Z</source>
        <translation>A-Z</translation>
    </message>
    <message>
        <source>Recent</source>
        <translation>Ostatnie</translation>
    </message>
    <message>
        <source>Favorites</source>
        <translation>Ulubione</translation>
    </message>
</context>
<context>
    <name>StepDeleteQuestion</name>
    <message>
        <source>Are you sure you want to delete this step?</source>
        <translation>Czy na pewno chcesz usunąć ten krok?</translation>
    </message>
</context>
<context>
    <name>StepTitle</name>
    <message>
        <source>STEP </source>
        <translation>KROK </translation>
    </message>
</context>
<context>
    <name>TempTimeColumn</name>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
</context>
<context>
    <name>TouchdownStep</name>
    <message>
        <source>Touchdown</source>
        <translation>Touchdown</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>Temperatura</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Czas</translation>
    </message>
    <message>
        <source>Denaturation</source>
        <translation>Denaturacja</translation>
    </message>
    <message>
        <source>Annealing</source>
        <translation>Hybrydyzacja</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Początek</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Koniec</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Wydłużanie</translation>
    </message>
</context>
<context>
    <name>WaitDialog</name>
    <message>
        <source>Loading...</source>
        <translation>Wczytywanie...</translation>
    </message>
</context>
<context>
    <name>WarningWindow</name>
    <message>
        <source>Warning</source>
        <translation>Ostrzeżenie</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Quorvin</source>
        <translation>Quorvin</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>This file already exists:
%1
Do you want to replace it?</source>
        <translation>Ten plik już istnieje:
%1
Czy chcesz go zastąpić?</translation>
    </message>
    <message>
        <source>These files already exist:
%1
Do you want to replace them?</source>
        <translation>Te pliki już istnieją:
%1
Czy chcesz je zastąpić?</translation>
    </message>
</context>
</TS>
