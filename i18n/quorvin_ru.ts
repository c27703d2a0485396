<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>AbstractDialogFrame</name>
    <message>
        <source>Temperatures below 27 %1 cannot be programmed.</source>
        <translation>Нельзя задать температуру ниже 27 %1.</translation>
    </message>
    <message>
        <source>The form is filled incorrectly. Please correct the highlighted fields.</source>
        <translation>Форма заполнена неверно. Исправьте выделенные поля.</translation>
    </message>
    <message>
        <source>Changes will not be saved.
 Are you sure you want to close?</source>
        <translation>Изменения не будут сохранены.
 Вы действительно хотите закрыть?</translation>
    </message>
</context>
<context>
    <name>AppLocalStorage</name>
    <message>
        <source>Cannot open file to write: %1</source>
        <translation>Не удаётся открыть файл для записи: %1</translation>
    </message>
    <message>
        <source>The programs could not be saved to %1: %2</source>
        <translation>Не удалось сохранить программы в %1: %2</translation>
    </message>
    <message>
        <source>The devices could not be saved to %1: %2</source>
        <translation>Не удалось сохранить устройства в %1: %2</translation>
    </message>
    <message>
        <source>the stored devices are still being read</source>
        <translation>сохранённые устройства ещё считываются</translation>
    </message>
    <message>
        <source>Device is incorrect</source>
        <translation>Неверное устройство</translation>
    </message>
    <message>
        <source>Export file is incorrect.</source>
        <translation>Неверный файл экспорта.</translation>
    </message>
    <message>
        <source>the file belongs to the library</source>
        <translation>файл принадлежит библиотеке</translation>
    </message>
    <message>
        <source>There are no programs to export.</source>
        <translation>Нет программ для экспорта.</translation>
    </message>
    <message>
        <source>No program library was found at %1.</source>
        <translation>Библиотека программ не найдена: %1.</translation>
    </message>
    <message>
        <source>%1 could not be read: %2</source>
        <translation>Не удалось прочитать %1: %2</translation>
    </message>
    <message>
        <source>the file holds the list of known devices</source>
        <translation>файл содержит список известных устройств</translation>
    </message>
    <message>
        <source>the file holds the application&apos;s settings</source>
        <translation>файл содержит настройки приложения</translation>
    </message>
    <message>
        <source>the application kept the file aside</source>
        <translation>приложение отложило этот файл</translation>
    </message>
    <message>
        <source>the file is the application&apos;s log</source>
        <translation>файл является журналом приложения</translation>
    </message>
</context>
<context>
    <name>AppStyle</name>
    <message>
        <source>Device is busy</source>
        <translation>Устройство занято</translation>
    </message>
    <message>
        <source>The device is busy, try again in a moment.</source>
        <translation>Устройство занято, повторите попытку чуть позже.</translation>
    </message>
    <message>
        <source>The device is connected via a different communication channel or with other Quorvin application.</source>
        <translation>Устройство подключено по другому каналу связи или к другому приложению Quorvin.</translation>
    </message>
</context>
<context>
    <name>ConfirmWindow</name>
    <message>
        <source>No</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Да</translation>
    </message>
</context>
<context>
    <name>CyclesRow</name>
    <message>
        <source>Number of cycles </source>
        <translation>Число циклов </translation>
    </message>
</context>
<context>
    <name>DeviceBaseInfo</name>
    <message>
        <source>Model:</source>
        <translation>Модель:</translation>
    </message>
    <message>
        <source>BLE name:</source>
        <translation>Имя BLE:</translation>
    </message>
    <message>
        <source>Firmware:</source>
        <translation>Прошивка:</translation>
    </message>
</context>
<context>
    <name>DeviceStatusText</name>
    <message>
        <source>Busy</source>
        <translation>Занято</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Подключено</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Подключение...</translation>
    </message>
    <message>
        <source>Plugged in</source>
        <translation>Подсоединено</translation>
    </message>
    <message>
        <source>Click icon to connect</source>
        <translation>Нажмите на значок для подключения</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Не в сети</translation>
    </message>
</context>
<context>
    <name>DevicesList</name>
    <message>
        <source>Do you want to delete the &apos;%1&apos; device?</source>
        <translation>Удалить устройство «%1»?</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Неизвестно</translation>
    </message>
    <message>
        <source>Serial number: %1
BLE id: %2</source>
        <translation>Серийный номер: %1
BLE ID: %2</translation>
    </message>
    <message>
        <source>Auto start
</source>
        <translation>Автозапуск
</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>ВКЛ.</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>ВЫКЛ.</translation>
    </message>
    <message>
        <source>DISCONNECT</source>
        <translation>ОТКЛЮЧИТЬ</translation>
    </message>
    <message>
        <source>CONNECT</source>
        <translation>ПОДКЛЮЧИТЬ</translation>
    </message>
    <message>
        <source>EDIT</source>
        <translation>ИЗМЕНИТЬ</translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation>УДАЛИТЬ</translation>
    </message>
    <message>
        <source>INFO</source>
        <translation>СВЕДЕНИЯ</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Предупреждение</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Device details</source>
        <translation>Сведения об устройстве</translation>
    </message>
</context>
<context>
    <name>DevicesPage</name>
    <message>
        <source>Devices</source>
        <translation>Устройства</translation>
    </message>
</context>
<context>
    <name>DialogFormattedTimeTextField</name>
    <message>
        <source>hh</source>
        <translation>чч</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>мм</translation>
    </message>
    <message>
        <source>ss</source>
        <translation>сс</translation>
    </message>
</context>
<context>
    <name>DialogSlider</name>
    <message>
        <source> min</source>
        <translation> мин</translation>
    </message>
</context>
<context>
    <name>DialogTempTextField</name>
    <message>
        <source>Temp</source>
        <translation>Темп.</translation>
    </message>
</context>
<context>
    <name>DialogTimeTextField</name>
    <message>
        <source>Time</source>
        <translation>Время</translation>
    </message>
    <message>
        <source>s</source>
        <translation>с</translation>
    </message>
</context>
<context>
    <name>FirstPcrStep</name>
    <message>
        <source>PCR</source>
        <translation>ПЦР</translation>
    </message>
    <message>
        <source>Heated lid</source>
        <translation>Нагрев крышки</translation>
    </message>
    <message>
        <source>Initial denaturation</source>
        <translation>Начальная денатурация</translation>
    </message>
    <message>
        <source>Denaturation</source>
        <translation>Денатурация</translation>
    </message>
    <message>
        <source>Annealing</source>
        <translation>Отжиг</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Элонгация</translation>
    </message>
    <message>
        <source>Final extension</source>
        <translation>Финальная элонгация</translation>
    </message>
    <message>
        <source>s</source>
        <translation>с</translation>
    </message>
</context>
<context>
    <name>FlexDialog</name>
    <message>
        <source>PCR</source>
        <translation>ПЦР</translation>
    </message>
    <message>
        <source>Touchdown</source>
        <translation>Touchdown</translation>
    </message>
    <message>
        <source>Heat Block</source>
        <translation>Термоблок</translation>
    </message>
    <message>
        <source>Linear Ramp</source>
        <translation>Линейная рампа</translation>
    </message>
    <message>
        <source>New Flex protocol</source>
        <translation>Новый протокол Flex</translation>
    </message>
    <message>
        <source>Edit Flex protocol</source>
        <translation>Изменение протокола Flex</translation>
    </message>
    <message>
        <source>Heated lid</source>
        <translation>Нагрев крышки</translation>
    </message>
    <message>
        <source>Final cooling</source>
        <translation>Финальное охлаждение</translation>
    </message>
    <message>
        <source>Add step:</source>
        <translation>Добавить шаг:</translation>
    </message>
    <message>
        <source>At least one step must be added.</source>
        <translation>Необходимо добавить хотя бы один шаг.</translation>
    </message>
</context>
<context>
    <name>HeatBlockDialog</name>
    <message>
        <source>New Heat Block protocol</source>
        <translation>Новый протокол «Термоблок»</translation>
    </message>
    <message>
        <source>Edit Heat Block protocol</source>
        <translation>Изменение протокола «Термоблок»</translation>
    </message>
</context>
<context>
    <name>HeatBlockStep</name>
    <message>
        <source>Heat Block</source>
        <translation>Термоблок</translation>
    </message>
    <message>
        <source>Heated lid</source>
        <translation>Нагрев крышки</translation>
    </message>
</context>
<context>
    <name>InfoDialog</name>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Информация</translation>
    </message>
</context>
<context>
    <name>LanguageModel</name>
    <message>
        <source>Language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>Language will be changed to &lt;b&gt;%1&lt;/b&gt; with next application restart</source>
        <translation>Язык будет изменён на &lt;b&gt;%1&lt;/b&gt; при следующем запуске приложения.</translation>
    </message>
</context>
<context>
    <name>LanguageSelectWindow</name>
    <message>
        <source>Language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>Select your language:</source>
        <translation>Выберите язык:</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
</context>
<context>
    <name>LibraryExportDialog</name>
    <message>
        <source>Choose file to export to</source>
        <translation>Выберите файл для экспорта</translation>
    </message>
    <message>
        <source>Library files (*.plf *.plfx)</source>
        <translation>Файлы библиотеки (*.plf *.plfx)</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Экспорт</translation>
    </message>
</context>
<context>
    <name>LibraryImportDialog</name>
    <message>
        <source>Choose file(s) to import</source>
        <translation>Выберите файлы для импорта</translation>
    </message>
    <message>
        <source>Library files (*.plf *.plfx)</source>
        <translation>Файлы библиотеки (*.plf *.plfx)</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Импорт</translation>
    </message>
</context>
<context>
    <name>LibraryList</name>
    <message>
        <source>Running</source>
        <translation>Выполняется</translation>
    </message>
    <message>
        <source>FLEX</source>
        <translation>FLEX</translation>
    </message>
    <message>
        <source>RUN</source>
        <translation>ЗАПУСК</translation>
    </message>
    <message>
        <source>EDIT</source>
        <translation>ИЗМЕНИТЬ</translation>
    </message>
    <message>
        <source>COPY</source>
        <translation>КОПИЯ</translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation>УДАЛИТЬ</translation>
    </message>
</context>
<context>
    <name>LibraryPage</name>
    <message>
        <source>Do you want to delete the &apos;%1&apos; protocol?</source>
        <translation>Удалить протокол «%1»?</translation>
    </message>
    <message>
        <source>Library</source>
        <translation>Библиотека</translation>
    </message>
    <message>
        <source>THERE ARE NO PROTOCOLS IN THE LIBRARY.</source>
        <translation>В БИБЛИОТЕКЕ НЕТ ПРОТОКОЛОВ.</translation>
    </message>
    <message>
        <source>PCR</source>
        <translation>ПЦР</translation>
    </message>
    <message>
        <source>Heat Block</source>
        <translation>Термоблок</translation>
    </message>
    <message>
        <source>Linear Ramp</source>
        <translation>Линейная рампа</translation>
    </message>
    <message>
        <source>Flex</source>
        <translation>Flex</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Предупреждение</translation>
    </message>
</context>
<context>
    <name>LidHot</name>
    <message>
        <source>LID HOT</source>
        <translation>КРЫШКА ГОРЯЧАЯ</translation>
    </message>
</context>
<context>
    <name>LinearRampDialog</name>
    <message>
        <source>New Linear Ramp protocol</source>
        <translation>Новый протокол «Линейная рампа»</translation>
    </message>
    <message>
        <source>Edit Linear Ramp protocol</source>
        <translation>Изменение протокола «Линейная рампа»</translation>
    </message>
</context>
<context>
    <name>LinearRampStep</name>
    <message>
        <source>Linear Ramp</source>
        <translation>Линейная рампа</translation>
    </message>
    <message>
        <source>Start temp</source>
        <translation>Нач. темп.</translation>
    </message>
    <message>
        <source>End temp</source>
        <translation>Кон. темп.</translation>
    </message>
    <message>
        <source>min</source>
        <translation>мин</translation>
    </message>
</context>
<context>
    <name>MainMenu</name>
    <message>
        <source>Library</source>
        <translation>Библиотека</translation>
    </message>
    <message>
        <source>Monitor</source>
        <translation>Монитор</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Устройства</translation>
    </message>
</context>
<context>
    <name>OkWarningWindow</name>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
</context>
<context>
    <name>PCR::InfoMessages</name>
    <message>
        <source>Device is busy</source>
        <translation>Устройство занято</translation>
    </message>
    <message>
        <source>The %1 device is busy, try again in a moment.</source>
        <translation>Устройство %1 занято, повторите попытку чуть позже.</translation>
    </message>
</context>
<context>
    <name>PCRConst</name>
    <message>
        <source>PCR</source>
        <translation>ПЦР</translation>
    </message>
    <message>
        <source>Heat Block</source>
        <translation>Термоблок</translation>
    </message>
    <message>
        <source>Linear Ramp</source>
        <translation>Линейная рампа</translation>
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
        <translation>Импорт библиотеки протоколов</translation>
    </message>
    <message>
        <source>Export protocol library</source>
        <translation>Экспорт библиотеки протоколов</translation>
    </message>
    <message>
        <source>Export run data</source>
        <translation>Экспорт данных запуска</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>Hide DNA count chart</source>
        <translation>Скрыть график количества ДНК</translation>
    </message>
    <message>
        <source>Show DNA count chart</source>
        <translation>Показать график количества ДНК</translation>
    </message>
    <message>
        <source>Hide animations</source>
        <translation>Скрыть анимацию</translation>
    </message>
    <message>
        <source>Show animations</source>
        <translation>Показать анимацию</translation>
    </message>
    <message>
        <source>Version %1:%2</source>
        <translation>Версия %1:%2</translation>
    </message>
</context>
<context>
    <name>PcrCore</name>
    <message>
        <source>Protocol not loaded</source>
        <translation>Протокол не загружен</translation>
    </message>
    <message>
        <source>The protocol &quot;%1&quot; could not be read and was left out.</source>
        <translation>Не удалось прочитать протокол «%1», он пропущен.</translation>
    </message>
    <message>
        <source>Protocols not loaded</source>
        <translation>Протоколы не загружены</translation>
    </message>
    <message>
        <source>%1 protocol(s) of the library could not be read. They are kept unchanged in the library file.</source>
        <translation>Не удалось прочитать протоколы библиотеки (%1). Они сохранены в файле библиотеки без изменений.</translation>
    </message>
    <message>
        <source>Protocol not supported</source>
        <translation>Протокол не поддерживается</translation>
    </message>
    <message>
        <source>does not support this type of protocol.</source>
        <translation>не поддерживает этот тип протокола.</translation>
    </message>
    <message>
        <source>%1 is running</source>
        <translation>%1 выполняет протокол</translation>
    </message>
    <message>
        <source>Do you want to restart the current protocol &quot;%1&quot;?</source>
        <translation>Перезапустить текущий протокол «%1»?</translation>
    </message>
    <message>
        <source>Do you want to stop the current protocol &quot;%1&quot; and start the new protocol &quot;%2&quot;?</source>
        <translation>Остановить текущий протокол «%1» и запустить новый протокол «%2»?</translation>
    </message>
    <message>
        <source>Protocol cannot be removed</source>
        <translation>Невозможно закрыть протокол</translation>
    </message>
    <message>
        <source>Protocol is now running. Protocol must be stopped before closing tab.</source>
        <translation>Протокол выполняется. Остановите протокол, прежде чем закрыть вкладку.</translation>
    </message>
    <message>
        <source>Device is not powered. Device must be disconnected or protocol must be stopped before closing tab.</source>
        <translation>Устройство не получает питания. Прежде чем закрыть вкладку, отключите устройство или остановите протокол.</translation>
    </message>
    <message>
        <source>Library not saved</source>
        <translation>Библиотека не сохранена</translation>
    </message>
    <message>
        <source>Protocol cannot be deleted</source>
        <translation>Невозможно удалить протокол</translation>
    </message>
    <message>
        <source>Protocol is now running. Please stop protocol before deleting.</source>
        <translation>Протокол выполняется. Остановите его перед удалением.</translation>
    </message>
    <message>
        <source>Protocol parsing issue</source>
        <translation>Ошибка разбора протокола</translation>
    </message>
    <message>
        <source>It is not possible to read a protocol from the %1 device - please run a new protocol.</source>
        <translation>Не удаётся прочитать протокол с устройства %1 — запустите новый протокол.</translation>
    </message>
    <message>
        <source>Device unavailable</source>
        <translation>Устройство недоступно</translation>
    </message>
    <message>
        <source>Connect to device failed. Please check in system settings if bluetooth is on and if device is paired and powered.</source>
        <translation>Не удалось подключиться к устройству. Проверьте в настройках системы, что Bluetooth включён, а устройство сопряжено и включено.</translation>
    </message>
    <message>
        <source>Protocol not sent</source>
        <translation>Протокол не отправлен</translation>
    </message>
    <message>
        <source>Due to connection problem, previously chosen protocol was not sent to the device. Application will show protocol currently running on the device.</source>
        <translation>Из-за проблемы со связью выбранный протокол не был отправлен на устройство. Приложение покажет протокол, который сейчас выполняется на устройстве.</translation>
    </message>
    <message>
        <source>Import failed</source>
        <translation>Ошибка импорта</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>Ошибка экспорта</translation>
    </message>
    <message>
        <source>Invalid device id.</source>
        <translation>Неверный идентификатор устройства.</translation>
    </message>
    <message>
        <source>Export run data failed.</source>
        <translation>Не удалось экспортировать данные запуска.</translation>
    </message>
    <message>
        <source>Settings not loaded</source>
        <translation>Настройки не загружены</translation>
    </message>
    <message>
        <source>The settings file could not be read; the default settings are used. The old file was kept as %1.</source>
        <translation>Не удалось прочитать файл настроек; используются настройки по умолчанию. Старый файл сохранён как %1.</translation>
    </message>
    <message>
        <source>The settings file %1 could not be read and could not be set aside. The default settings are used, and changed settings are not kept.</source>
        <translation>Не удалось ни прочитать, ни отложить в сторону файл настроек %1. Используются настройки по умолчанию, изменённые настройки не сохраняются.</translation>
    </message>
    <message>
        <source>Settings not saved</source>
        <translation>Настройки не сохранены</translation>
    </message>
    <message>
        <source>The settings could not be written to %1. Changed settings are not kept.</source>
        <translation>Не удалось записать настройки в %1. Изменённые настройки не сохраняются.</translation>
    </message>
    <message>
        <source>Library not loaded</source>
        <translation>Библиотека не загружена</translation>
    </message>
    <message>
        <source>The program library could not be read; the library starts empty. The old file was kept as %1.</source>
        <translation>Не удалось прочитать библиотеку программ; библиотека начинается пустой. Старый файл сохранён как %1.</translation>
    </message>
    <message>
        <source>Devices not loaded</source>
        <translation>Устройства не загружены</translation>
    </message>
    <message>
        <source>The list of known devices could not be read. The old file was kept as %1.</source>
        <translation>Не удалось прочитать список известных устройств. Старый файл сохранён как %1.</translation>
    </message>
    <message>
        <source>The protocol was not sent to these devices:</source>
        <translation>Протокол не был отправлен на эти устройства:</translation>
    </message>
    <message>
        <source>%1 is no longer connected.</source>
        <translation>%1 больше не подключено.</translation>
    </message>
    <message>
        <source>%1: the protocol was deleted before it could be sent.</source>
        <translation>%1: протокол был удалён до того, как его удалось отправить.</translation>
    </message>
    <message>
        <source>Settings not changed</source>
        <translation>Настройки не изменены</translation>
    </message>
    <message>
        <source>The device %1 did not take the new name or auto start setting; it keeps its own.</source>
        <translation>Устройство %1 не приняло новое имя или настройку автозапуска и сохраняет свои.</translation>
    </message>
    <message>
        <source>Command not sent</source>
        <translation>Команда не отправлена</translation>
    </message>
    <message>
        <source>The play command did not reach the device.</source>
        <translation>Команда запуска не дошла до устройства.</translation>
    </message>
    <message>
        <source>The pause command did not reach the device.</source>
        <translation>Команда паузы не дошла до устройства.</translation>
    </message>
    <message>
        <source>The stop command did not reach the device.</source>
        <translation>Команда остановки не дошла до устройства.</translation>
    </message>
    <message>
        <source>The restart command did not reach the device.</source>
        <translation>Команда перезапуска не дошла до устройства.</translation>
    </message>
    <message>
        <source>The rename command did not reach the device.</source>
        <translation>Команда переименования не дошла до устройства.</translation>
    </message>
    <message>
        <source>Settings file written anew</source>
        <translation>Файл настроек записан заново</translation>
    </message>
    <message>
        <source>Some lines of the settings file could not be kept and were left out; the settings were kept. The old file was kept as %1.</source>
        <translation>Некоторые строки файла настроек не удалось сохранить, и они были пропущены; настройки сохранены. Старый файл сохранён как %1.</translation>
    </message>
    <message>
        <source>The device does not send its state. Please unplug it and plug it in again.</source>
        <translation>Устройство не передаёт своё состояние. Отключите его и подключите снова.</translation>
    </message>
</context>
<context>
    <name>PcrDialog</name>
    <message>
        <source>New PCR protocol</source>
        <translation>Новый протокол ПЦР</translation>
    </message>
    <message>
        <source>Edit PCR protocol</source>
        <translation>Изменение протокола ПЦР</translation>
    </message>
</context>
<context>
    <name>PcrStep</name>
    <message>
        <source>PCR</source>
        <translation>ПЦР</translation>
    </message>
    <message>
        <source>Denaturation</source>
        <translation>Денатурация</translation>
    </message>
    <message>
        <source>Annealing</source>
        <translation>Отжиг</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Элонгация</translation>
    </message>
</context>
<context>
    <name>Program</name>
    <message>
        <source>On</source>
        <translation>Вкл.</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Выкл.</translation>
    </message>
    <message>
        <source>Final cooling</source>
        <translation>Финальное охлаждение</translation>
    </message>
    <message>
        <source>Heated lid</source>
        <translation>Нагрев крышки</translation>
    </message>
    <message>
        <source>Step %1:</source>
        <translation>Шаг %1:</translation>
    </message>
    <message>
        <source>Initial denaturation</source>
        <translation>Начальная денатурация</translation>
    </message>
    <message>
        <source>Denaturation</source>
        <translation>Денатурация</translation>
    </message>
    <message>
        <source>Annealing</source>
        <translation>Отжиг</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Элонгация</translation>
    </message>
    <message>
        <source>Number of cycles</source>
        <translation>Число циклов</translation>
    </message>
    <message>
        <source>Final extension</source>
        <translation>Финальная элонгация</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Время</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>Температура</translation>
    </message>
    <message>
        <source>Start temperature</source>
        <translation>Начальная температура</translation>
    </message>
    <message>
        <source>Final temperature</source>
        <translation>Конечная температура</translation>
    </message>
    <message>
        <source>Annealing end</source>
        <translation>Конец отжига</translation>
    </message>
    <message>
        <source>Extension end</source>
        <translation>Конец элонгации</translation>
    </message>
</context>
<context>
    <name>ProgramExporter</name>
    <message>
        <source>%1 could not be written: %2</source>
        <translation>Не удалось записать %1: %2</translation>
    </message>
    <message>
        <source>%1 could not be read: %2</source>
        <translation>Не удалось прочитать %1: %2</translation>
    </message>
    <message>
        <source>the file is larger than %1 bytes</source>
        <translation>размер файла превышает %1 байт</translation>
    </message>
    <message>
        <source>the file holds more than %1 documents</source>
        <translation>файл содержит более %1 документов</translation>
    </message>
    <message>
        <source>the file holds more than %1 programs</source>
        <translation>файл содержит более %1 программ</translation>
    </message>
    <message numerus="yes">
        <source>%1: %n program(s) with invalid values were left out.</source>
        <translation>
            <numerusform>%1: пропущена %n программа с недопустимыми значениями.</numerusform>
            <numerusform>%1: пропущены %n программы с недопустимыми значениями.</numerusform>
            <numerusform>%1: пропущено %n программ с недопустимыми значениями.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PropertyModel</name>
    <message>
        <source>s</source>
        <translation>с</translation>
    </message>
</context>
<context>
    <name>ProtocolButtons</name>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Save and run</source>
        <translation>Сохранить и запустить</translation>
    </message>
</context>
<context>
    <name>ProtocolEditor</name>
    <message>
        <source>New Protocol</source>
        <translation>Протокол</translation>
    </message>
    <message>
        <source>Protocol name</source>
        <translation>Имя протокола</translation>
    </message>
</context>
<context>
    <name>ProtocolsModel</name>
    <message>
        <source>New Protocol</source>
        <translation>Протокол</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Auto</source>
        <translation>Авто</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>French</source>
        <translation>French</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Russian</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Spanish</translation>
    </message>
    <message>
        <source>Invalid Step Type in YAML parser</source>
        <translation>Недопустимый тип шага в анализаторе YAML</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Пауза</translation>
    </message>
    <message>
        <source>Running</source>
        <translation>Выполняется</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Остановлено</translation>
    </message>
    <message>
        <source>Heating lid</source>
        <translation>Нагрев крышки</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>Загрузка</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>Завершено</translation>
    </message>
    <message>
        <source>No power</source>
        <translation>Нет питания</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Не в сети</translation>
    </message>
    <message>
        <source>No error</source>
        <translation>Нет ошибок</translation>
    </message>
    <message>
        <source>Error 1 LB</source>
        <translation>Ошибка 1 LB</translation>
    </message>
    <message>
        <source>Error 2 LL</source>
        <translation>Ошибка 2 LL</translation>
    </message>
    <message>
        <source>Error 5 SB</source>
        <translation>Ошибка 5 SB</translation>
    </message>
    <message>
        <source>Error 6 SL</source>
        <translation>Ошибка 6 SL</translation>
    </message>
    <message>
        <source>Error 3 HB</source>
        <translation>Ошибка 3 HB</translation>
    </message>
    <message>
        <source>Error 4 HL</source>
        <translation>Ошибка 4 HL</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Неизвестная ошибка</translation>
    </message>
    <message>
        <source>Initial denaturation</source>
        <translation>Начальная денатурация</translation>
    </message>
    <message>
        <source>Denaturation</source>
        <translation>Денатурация</translation>
    </message>
    <message>
        <source>Annealing</source>
        <translation>Отжиг</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Элонгация</translation>
    </message>
    <message>
        <source>Cycle</source>
        <translation>Цикл</translation>
    </message>
    <message>
        <source>Final extension</source>
        <translation>Финальная элонгация</translation>
    </message>
    <message>
        <source>Cool down</source>
        <translation>Охлаждение</translation>
    </message>
    <message>
        <source>Initialization</source>
        <translation>Инициализация</translation>
    </message>
    <message>
        <source> h </source>
        <translation> ч </translation>
    </message>
    <message>
        <source> m </source>
        <translation> мин </translation>
    </message>
    <message>
        <source> s</source>
        <translation> с</translation>
    </message>
</context>
<context>
    <name>QuestionDialog</name>
    <message>
        <source>No</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Да</translation>
    </message>
    <message>
        <source>Yes to All</source>
        <translation>Да для всех</translation>
    </message>
</context>
<context>
    <name>RunDataExportDialog</name>
    <message>
        <source>Choose file to export to</source>
        <translation>Выберите файл для экспорта</translation>
    </message>
    <message>
        <source>Csv file (*.csv)</source>
        <translation>Файл CSV (*.csv)</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Экспорт</translation>
    </message>
</context>
<context>
    <name>RunDialog</name>
    <message>
        <source>Select PCR machine</source>
        <translation>Выберите амплификатор</translation>
    </message>
    <message>
        <source>No PCR machine connected</source>
        <translation>Нет подключённых амплификаторов</translation>
    </message>
    <message>
        <source>Upload</source>
        <translation>Отправить</translation>
    </message>
    <message>
        <source>Click OK to connect a Quorvin</source>
        <translation>Нажмите ОК, чтобы подключить Quorvin</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
</context>
<context>
    <name>RunDnaChart</name>
    <message>
        <source>DNA copies </source>
        <translation>Копий ДНК </translation>
    </message>
    <message>
        <source>Cycle No. </source>
        <translation>Цикл № </translation>
    </message>
</context>
<context>
    <name>RunTempChart</name>
    <message>
        <source>Sample temp: </source>
        <translation>Темп. образца: </translation>
    </message>
    <message>
        <source>Lid temp: </source>
        <translation>Темп. крышки: </translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Время</translation>
    </message>
</context>
<context>
    <name>RunningInfo</name>
    <message>
        <source>Info</source>
        <translation>Информация</translation>
    </message>
    <message>
        <source>Protocol name: </source>
        <translation>Имя протокола: </translation>
    </message>
</context>
<context>
    <name>RunningStepInfo</name>
    <message>
        <source>Step %1: %2</source>
        <translation>Шаг %1: %2</translation>
    </message>
    <message>
        <source>Cycle: </source>
        <translation>Цикл: </translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 из %2</translation>
    </message>
    <message>
        <source>Step: </source>
        <translation>Шаг: </translation>
    </message>
    <message>
        <source>Step time: </source>
        <translation>Время шага: </translation>
    </message>
    <message>
        <source>Total time: </source>
        <translation>Общее время: </translation>
    </message>
</context>
<context>
    <name>SafeFile</name>
    <message>
        <source>not a regular file</source>
        <translation>это не обычный файл</translation>
    </message>
    <message>
        <source>%1 is a link that another user made in a folder open to everyone</source>
        <translation>%1 — ссылка, созданная другим пользователем в папке, открытой для всех</translation>
    </message>
    <message>
        <source>%1 is a link that another user made in a folder other users may write</source>
        <translation>%1 — ссылка, созданная другим пользователем в папке, в которую могут писать другие пользователи</translation>
    </message>
</context>
<context>
    <name>SingleAppManager</name>
    <message>
        <source>Cannot start</source>
        <translation>Запуск невозможен</translation>
    </message>
    <message>
        <source>the lock file %1 kept being replaced while it was locked</source>
        <translation>файл блокировки %1 заменялся при каждой попытке блокировки</translation>
    </message>
    <message>
        <source>%1 cannot start: %2.</source>
        <translation>%1 не может запуститься: %2.</translation>
    </message>
    <message>
        <source>something other than a file stands at the path of its lock file %1; remove it and start again</source>
        <translation>по пути его файла блокировки %1 находится не файл; удалите его и запустите снова</translation>
    </message>
    <message>
        <source>its lock file %1 cannot be made (%2)</source>
        <translation>невозможно создать его файл блокировки %1 (%2)</translation>
    </message>
    <message>
        <source>no folder of the user&apos;s own could be made in %1 (%2)</source>
        <translation>не удалось создать собственную папку пользователя в %1 (%2)</translation>
    </message>
    <message>
        <source>%1 is not a folder that only this user owns and may enter; have it removed and start again</source>
        <translation>%1 не является папкой, которой владеет и в которую может войти только этот пользователь; добейтесь её удаления и запустите снова</translation>
    </message>
    <message>
        <source>the temporary folder %1 cannot be used (%2)</source>
        <translation>временную папку %1 нельзя использовать (%2)</translation>
    </message>
    <message>
        <source>other users may move what the temporary folder %1 holds</source>
        <translation>другие пользователи могут перемещать содержимое временной папки %1</translation>
    </message>
    <message>
        <source>the runtime folder %1 that the session names is not a folder that only this user owns and may enter</source>
        <translation>папка времени выполнения %1, которую называет сеанс, не является папкой, которой владеет и в которую может войти только этот пользователь</translation>
    </message>
    <message>
        <source>another instance holds its lock file %1 but does not answer; end it and start again</source>
        <translation>другой экземпляр удерживает свой файл блокировки %1, но не отвечает; завершите его и запустите снова</translation>
    </message>
    <message>
        <source>another instance (process %1) holds its lock file %2 but does not answer; end it and start again</source>
        <translation>другой экземпляр (процесс %1) удерживает свой файл блокировки %2, но не отвечает; завершите его и запустите снова</translation>
    </message>
</context>
<context>
    <name>SortComboBox</name>
    <message>
        <source>Sort by: </source>
        <translation>Сортировка: </translation>
    </message>
    <message>
        <source>Most used</source>
        <translation>Часто используемые</translation>
    </message>
    <message>
        <source>A-Z</source>
        <translation>А-Я</translation>
    </message>
    <message>
        <source>Recent</source>
        <translation>Недавние</translation>
    </message>
    <message>
        <source>Favorites</source>
        <translation>Избранное</translation>
    </message>
</context>
<context>
    <name>StepDeleteQuestion</name>
    <message>
        <source>Are you sure you want to delete this step?</source>
        <translation>Вы действительно хотите удалить этот шаг?</translation>
    </message>
</context>
<context>
    <name>StepTitle</name>
    <message>
        <source>STEP </source>
        <translation>ШАГ </translation>
    </message>
</context>
<context>
    <name>TempTimeColumn</name>
    <message>
        <source>s</source>
        <translation>с</translation>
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
        <translation>Температура</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Время</translation>
    </message>
    <message>
        <source>Denaturation</source>
        <translation>Денатурация</translation>
    </message>
    <message>
        <source>Annealing</source>
        <translation>Отжиг</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Начало</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Конец</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Элонгация</translation>
    </message>
</context>
<context>
    <name>WaitDialog</name>
    <message>
        <source>Loading...</source>
        <translation>Загрузка...</translation>
    </message>
</context>
<context>
    <name>WarningWindow</name>
    <message>
        <source>Warning</source>
        <translation>Предупреждение</translation>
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
        <translation>ОК</translation>
    </message>
    <message>
        <source>This file already exists:
%1
Do you want to replace it?</source>
        <translation>Этот файл уже существует:
%1
Заменить его?</translation>
    </message>
    <message>
        <source>These files already exist:
%1
Do you want to replace them?</source>
        <translation>Эти файлы уже существуют:
%1
Заменить их?</translation>
    </message>
</context>
</TS>
