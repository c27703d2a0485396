<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>AbstractDialogFrame</name>
    <message>
        <source>Temperatures below 27 %1 cannot be programmed.</source>
        <translation>No se pueden programar temperaturas inferiores a 27 %1.</translation>
    </message>
    <message>
        <source>The form is filled incorrectly. Please correct the highlighted fields.</source>
        <translation>El formulario no está bien rellenado. Corrija los campos resaltados.</translation>
    </message>
    <message>
        <source>Changes will not be saved.
 Are you sure you want to close?</source>
        <translation>Los cambios no se guardarán.
 ¿Seguro que desea cerrar?</translation>
    </message>
</context>
<context>
    <name>AppLocalStorage</name>
    <message>
        <source>Cannot open file to write: %1</source>
        <translation>No se puede abrir el archivo para escribir: %1</translation>
    </message>
    <message>
        <source>The programs could not be saved to %1: %2</source>
        <translation>No se pudieron guardar los programas en %1: %2</translation>
    </message>
    <message>
        <source>The devices could not be saved to %1: %2</source>
        <translation>No se pudieron guardar los dispositivos en %1: %2</translation>
    </message>
    <message>
        <source>the stored devices are still being read</source>
        <translation>los dispositivos guardados aún se están leyendo</translation>
    </message>
    <message>
        <source>Device is incorrect</source>
        <translation>El dispositivo no es válido</translation>
    </message>
    <message>
        <source>Export file is incorrect.</source>
        <translation>El archivo de exportación no es válido.</translation>
    </message>
    <message>
        <source>the file belongs to the library</source>
        <translation>el archivo pertenece a la biblioteca</translation>
    </message>
    <message>
        <source>There are no programs to export.</source>
        <translation>No hay programas para exportar.</translation>
    </message>
    <message>
        <source>No program library was found at %1.</source>
        <translation>No se encontró ninguna biblioteca de programas en %1.</translation>
    </message>
    <message>
        <source>%1 could not be read: %2</source>
        <translation>No se pudo leer %1: %2</translation>
    </message>
    <message>
        <source>the file holds the list of known devices</source>
        <translation>el archivo contiene la lista de dispositivos conocidos</translation>
    </message>
    <message>
        <source>the file holds the application&apos;s settings</source>
        <translation>el archivo contiene la configuración de la aplicación</translation>
    </message>
    <message>
        <source>the application kept the file aside</source>
        <translation>la aplicación apartó el archivo</translation>
    </message>
    <message>
        <source>the file is the application&apos;s log</source>
        <translation>el archivo es el registro de la aplicación</translation>
    </message>
</context>
<context>
    <name>AppStyle</name>
    <message>
        <source>Device is busy</source>
        <translation>Dispositivo ocupado</translation>
    </message>
    <message>
        <source>The device is busy, try again in a moment.</source>
        <translation>El dispositivo está ocupado, inténtelo de nuevo en un momento.</translation>
    </message>
    <message>
        <source>The device is connected via a different communication channel or with other Quorvin application.</source>
        <translation>El dispositivo está conectado por otro canal de comunicación o a otra aplicación Quorvin.</translation>
    </message>
</context>
<context>
    <name>ConfirmWindow</name>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sí</translation>
    </message>
</context>
<context>
    <name>CyclesRow</name>
    <message>
        <source>Number of cycles </source>
        <translation>Número de ciclos </translation>
    </message>
</context>
<context>
    <name>DeviceBaseInfo</name>
    <message>
        <source>Model:</source>
        <translation>Modelo:</translation>
    </message>
    <message>
        <source>BLE name:</source>
        <translation>Nombre BLE:</translation>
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
        <translation>Ocupado</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Conectado</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Conectando...</translation>
    </message>
    <message>
        <source>Plugged in</source>
        <translation>Enchufado</translation>
    </message>
    <message>
        <source>Click icon to connect</source>
        <translation>Haga clic en el icono para conectar</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Sin conexión</translation>
    </message>
</context>
<context>
    <name>DevicesList</name>
    <message>
        <source>Do you want to delete the &apos;%1&apos; device?</source>
        <translation>¿Desea eliminar el dispositivo «%1»?</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Desconocido</translation>
    </message>
    <message>
        <source>Serial number: %1
BLE id: %2</source>
        <translation>Número de serie: %1
ID de BLE: %2</translation>
    </message>
    <message>
        <source>Auto start
</source>
        <translation>Inicio automático
</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>ACTIVADO</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>DESACTIVADO</translation>
    </message>
    <message>
        <source>DISCONNECT</source>
        <translation>DESCONECTAR</translation>
    </message>
    <message>
        <source>CONNECT</source>
        <translation>CONECTAR</translation>
    </message>
    <message>
        <source>EDIT</source>
        <translation>EDITAR</translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation>ELIMINAR</translation>
    </message>
    <message>
        <source>INFO</source>
        <translation>INFO</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Advertencia</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Device details</source>
        <translation>Detalles del dispositivo</translation>
    </message>
</context>
<context>
    <name>DevicesPage</name>
    <message>
        <source>Devices</source>
        <translation>Dispositivos</translation>
    </message>
</context>
<context>
    <name>DialogFormattedTimeTextField</name>
    <message>
        <source>hh</source>
        <translation>hh</translation>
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
        <translation>Tiempo</translation>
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
        <translation>Tapa calefactada</translation>
    </message>
    <message>
        <source>Initial denaturation</source>
        <translation>Desnaturalización inicial</translation>
    </message>
    <message>
        <source>Denaturation</source>
        <translation>Desnaturalización</translation>
    </message>
    <message>
        <source>Annealing</source>
        <translation>Hibridación</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Extensión</translation>
    </message>
    <message>
        <source>Final extension</source>
        <translation>Extensión final</translation>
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
        <translation>Bloque térmico</translation>
    </message>
    <message>
        <source>Linear Ramp</source>
        <translation>Rampa lineal</translation>
    </message>
    <message>
        <source>New Flex protocol</source>
        <translation>Nuevo protocolo Flex</translation>
    </message>
    <message>
        <source>Edit Flex protocol</source>
        <translation>Editar protocolo Flex</translation>
    </message>
    <message>
        <source>Heated lid</source>
        <translation>Tapa calefactada</translation>
    </message>
    <message>
        <source>Final cooling</source>
        <translation>Enfriamiento final</translation>
    </message>
    <message>
        <source>Add step:</source>
        <translation>Añadir paso:</translation>
    </message>
    <message>
        <source>At least one step must be added.</source>
        <translation>Debe añadir al menos un paso.</translation>
    </message>
</context>
<context>
    <name>HeatBlockDialog</name>
    <message>
        <source>New Heat Block protocol</source>
        <translation>Nuevo protocolo Bloque térmico</translation>
    </message>
    <message>
        <source>Edit Heat Block protocol</source>
        <translation>Editar protocolo Bloque térmico</translation>
    </message>
</context>
<context>
    <name>HeatBlockStep</name>
    <message>
        <source>Heat Block</source>
        <translation>Bloque térmico</translation>
    </message>
    <message>
        <source>Heated lid</source>
        <translation>Tapa calefactada</translation>
    </message>
</context>
<context>
    <name>InfoDialog</name>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Información</translation>
    </message>
</context>
<context>
    <name>LanguageModel</name>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>Language will be changed to &lt;b&gt;%1&lt;/b&gt; with next application restart</source>
        <translation>El idioma cambiará a &lt;b&gt;%1&lt;/b&gt; la próxima vez que se inicie la aplicación.</translation>
    </message>
</context>
<context>
    <name>LanguageSelectWindow</name>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>Select your language:</source>
        <translation>Seleccione su idioma:</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>LibraryExportDialog</name>
    <message>
        <source>Choose file to export to</source>
        <translation>Elija el archivo de exportación</translation>
    </message>
    <message>
        <source>Library files (*.plf *.plfx)</source>
        <translation>Archivos de biblioteca (*.plf *.plfx)</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportar</translation>
    </message>
</context>
<context>
    <name>LibraryImportDialog</name>
    <message>
        <source>Choose file(s) to import</source>
        <translation>Elija los archivos que desea importar</translation>
    </message>
    <message>
        <source>Library files (*.plf *.plfx)</source>
        <translation>Archivos de biblioteca (*.plf *.plfx)</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importar</translation>
    </message>
</context>
<context>
    <name>LibraryList</name>
    <message>
        <source>Running</source>
        <translation>En curso</translation>
    </message>
    <message>
        <source>FLEX</source>
        <translation>FLEX</translation>
    </message>
    <message>
        <source>RUN</source>
        <translation>EJECUTAR</translation>
    </message>
    <message>
        <source>EDIT</source>
        <translation>EDITAR</translation>
    </message>
    <message>
        <source>COPY</source>
        <translation>COPIAR</translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation>ELIMINAR</translation>
    </message>
</context>
<context>
    <name>LibraryPage</name>
    <message>
        <source>Do you want to delete the &apos;%1&apos; protocol?</source>
        <translation>¿Desea eliminar el protocolo «%1»?</translation>
    </message>
    <message>
        <source>Library</source>
        <translation>Biblioteca</translation>
    </message>
    <message>
        <source>THERE ARE NO PROTOCOLS IN THE LIBRARY.</source>
        <translation>NO HAY PROTOCOLOS EN LA BIBLIOTECA.</translation>
    </message>
    <message>
        <source>PCR</source>
        <translation>PCR</translation>
    </message>
    <message>
        <source>Heat Block</source>
        <translation>Bloque térmico</translation>
    </message>
    <message>
        <source>Linear Ramp</source>
        <translation>Rampa lineal</translation>
    </message>
    <message>
        <source>Flex</source>
        <translation>Flex</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Advertencia</translation>
    </message>
</context>
<context>
    <name>LidHot</name>
    <message>
        <source>LID HOT</source>
        <translation>TAPA CALIENTE</translation>
    </message>
</context>
<context>
    <name>LinearRampDialog</name>
    <message>
        <source>New Linear Ramp protocol</source>
        <translation>Nuevo protocolo Rampa lineal</translation>
    </message>
    <message>
        <source>Edit Linear Ramp protocol</source>
        <translation>Editar protocolo Rampa lineal</translation>
    </message>
</context>
<context>
    <name>LinearRampStep</name>
    <message>
        <source>Linear Ramp</source>
        <translation>Rampa lineal</translation>
    </message>
    <message>
        <source>Start temp</source>
        <translation>Temp. inicial</translation>
    </message>
    <message>
        <source>End temp</source>
        <translation>Temp. final</translation>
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
        <translation>Biblioteca</translation>
    </message>
    <message>
        <source>Monitor</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Dispositivos</translation>
    </message>
</context>
<context>
    <name>OkWarningWindow</name>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>PCR::InfoMessages</name>
    <message>
        <source>Device is busy</source>
        <translation>Dispositivo ocupado</translation>
    </message>
    <message>
        <source>The %1 device is busy, try again in a moment.</source>
        <translation>El dispositivo %1 está ocupado, inténtelo de nuevo en un momento.</translation>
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
        <translation>Bloque térmico</translation>
    </message>
    <message>
        <source>Linear Ramp</source>
        <translation>Rampa lineal</translation>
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
        <translation>Importar biblioteca de protocolos</translation>
    </message>
    <message>
        <source>Export protocol library</source>
        <translation>Exportar biblioteca de protocolos</translation>
    </message>
    <message>
        <source>Export run data</source>
        <translation>Exportar datos de la ejecución</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>Hide DNA count chart</source>
        <translation>Ocultar gráfico de copias de ADN</translation>
    </message>
    <message>
        <source>Show DNA count chart</source>
        <translation>Mostrar gráfico de copias de ADN</translation>
    </message>
    <message>
        <source>Hide animations</source>
        <translation>Ocultar animaciones</translation>
    </message>
    <message>
        <source>Show animations</source>
        <translation>Mostrar animaciones</translation>
    </message>
    <message>
        <source>Version %1:%2</source>
        <translation>Versión %1:%2</translation>
    </message>
</context>
<context>
    <name>PcrCore</name>
    <message>
        <source>Protocol not loaded</source>
        <translation>Protocolo no cargado</translation>
    </message>
    <message>
        <source>The protocol &quot;%1&quot; could not be read and was left out.</source>
        <translation>No se pudo leer el protocolo «%1» y se ha omitido.</translation>
    </message>
    <message>
        <source>Protocols not loaded</source>
        <translation>Protocolos no cargados</translation>
    </message>
    <message>
        <source>%1 protocol(s) of the library could not be read. They are kept unchanged in the library file.</source>
        <translation>No se pudieron leer %1 protocolo(s) de la biblioteca. Se conservan sin cambios en el archivo de la biblioteca.</translation>
    </message>
    <message>
        <source>Protocol not supported</source>
        <translation>Protocolo no compatible</translation>
    </message>
    <message>
        <source>does not support this type of protocol.</source>
        <translation>no admite este tipo de protocolo.</translation>
    </message>
    <message>
        <source>%1 is running</source>
        <translation>%1 está en ejecución</translation>
    </message>
    <message>
        <source>Do you want to restart the current protocol &quot;%1&quot;?</source>
        <translation>¿Desea reiniciar el protocolo actual «%1»?</translation>
    </message>
    <message>
        <source>Do you want to stop the current protocol &quot;%1&quot; and start the new protocol &quot;%2&quot;?</source>
        <translation>¿Desea detener el protocolo actual «%1» e iniciar el nuevo protocolo «%2»?</translation>
    </message>
    <message>
        <source>Protocol cannot be removed</source>
        <translation>No se puede quitar el protocolo</translation>
    </message>
    <message>
        <source>Protocol is now running. Protocol must be stopped before closing tab.</source>
        <translation>El protocolo se está ejecutando. Debe detenerlo antes de cerrar la pestaña.</translation>
    </message>
    <message>
        <source>Device is not powered. Device must be disconnected or protocol must be stopped before closing tab.</source>
        <translation>El dispositivo no recibe alimentación. Desconecte el dispositivo o detenga el protocolo antes de cerrar la pestaña.</translation>
    </message>
    <message>
        <source>Library not saved</source>
        <translation>Biblioteca no guardada</translation>
    </message>
    <message>
        <source>Protocol cannot be deleted</source>
        <translation>No se puede eliminar el protocolo</translation>
    </message>
    <message>
        <source>Protocol is now running. Please stop protocol before deleting.</source>
        <translation>El protocolo se está ejecutando. Deténgalo antes de eliminarlo.</translation>
    </message>
    <message>
        <source>Protocol parsing issue</source>
        <translation>Error al interpretar el protocolo</translation>
    </message>
    <message>
        <source>It is not possible to read a protocol from the %1 device - please run a new protocol.</source>
        <translation>No es posible leer un protocolo del dispositivo %1; inicie un protocolo nuevo.</translation>
    </message>
    <message>
        <source>Device unavailable</source>
        <translation>Dispositivo no disponible</translation>
    </message>
    <message>
        <source>Connect to device failed. Please check in system settings if bluetooth is on and if device is paired and powered.</source>
        <translation>No se pudo conectar con el dispositivo. Compruebe en la configuración del sistema que el Bluetooth está activado y que el dispositivo está emparejado y encendido.</translation>
    </message>
    <message>
        <source>Protocol not sent</source>
        <translation>Protocolo no enviado</translation>
    </message>
    <message>
        <source>Due to connection problem, previously chosen protocol was not sent to the device. Application will show protocol currently running on the device.</source>
        <translation>Debido a un problema de conexión, el protocolo elegido no se envió al dispositivo. La aplicación mostrará el protocolo que se está ejecutando en el dispositivo.</translation>
    </message>
    <message>
        <source>Import failed</source>
        <translation>Error de importación</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>Error de exportación</translation>
    </message>
    <message>
        <source>Invalid device id.</source>
        <translation>Identificador de dispositivo no válido.</translation>
    </message>
    <message>
        <source>Export run data failed.</source>
        <translation>Error al exportar los datos de la ejecución.</translation>
    </message>
    <message>
        <source>Settings not loaded</source>
        <translation>Configuración no cargada</translation>
    </message>
    <message>
        <source>The settings file could not be read; the default settings are used. The old file was kept as %1.</source>
        <translation>No se pudo leer el archivo de configuración; se usa la configuración predeterminada. El archivo anterior se conservó como %1.</translation>
    </message>
    <message>
        <source>The settings file %1 could not be read and could not be set aside. The default settings are used, and changed settings are not kept.</source>
        <translation>No se pudo leer el archivo de configuración %1 ni apartarlo. Se usa la configuración predeterminada, y los cambios de configuración no se conservan.</translation>
    </message>
    <message>
        <source>Settings not saved</source>
        <translation>Configuración no guardada</translation>
    </message>
    <message>
        <source>The settings could not be written to %1. Changed settings are not kept.</source>
        <translation>No se pudo escribir la configuración en %1. Los cambios de configuración no se conservan.</translation>
    </message>
    <message>
        <source>Library not loaded</source>
        <translation>Biblioteca no cargada</translation>
    </message>
    <message>
        <source>The program library could not be read; the library starts empty. The old file was kept as %1.</source>
        <translation>No se pudo leer la biblioteca de programas; la biblioteca empieza vacía. El archivo anterior se conservó como %1.</translation>
    </message>
    <message>
        <source>Devices not loaded</source>
        <translation>Dispositivos no cargados</translation>
    </message>
    <message>
        <source>The list of known devices could not be read. The old file was kept as %1.</source>
        <translation>No se pudo leer la lista de dispositivos conocidos. El archivo anterior se conservó como %1.</translation>
    </message>
    <message>
        <source>The protocol was not sent to these devices:</source>
        <translation>El protocolo no se envió a estos dispositivos:</translation>
    </message>
    <message>
        <source>%1 is no longer connected.</source>
        <translation>%1 ya no está conectado.</translation>
    </message>
    <message>
        <source>%1: the protocol was deleted before it could be sent.</source>
        <translation>%1: el protocolo se eliminó antes de poder enviarse.</translation>
    </message>
    <message>
        <source>Settings not changed</source>
        <translation>Ajustes sin cambiar</translation>
    </message>
    <message>
        <source>The device %1 did not take the new name or auto start setting; it keeps its own.</source>
        <translation>El dispositivo %1 no aceptó el nuevo nombre ni el ajuste de inicio automático; conserva los suyos.</translation>
    </message>
    <message>
        <source>Command not sent</source>
        <translation>Orden no enviada</translation>
    </message>
    <message>
        <source>The play command did not reach the device.</source>
        <translation>La orden de inicio no llegó al dispositivo.</translation>
    </message>
    <message>
        <source>The pause command did not reach the device.</source>
        <translation>La orden de pausa no llegó al dispositivo.</translation>
    </message>
    <message>
        <source>The stop command did not reach the device.</source>
        <translation>La orden de parada no llegó al dispositivo.</translation>
    </message>
    <message>
        <source>The restart command did not reach the device.</source>
        <translation>La orden de reinicio no llegó al dispositivo.</translation>
    </message>
    <message>
        <source>The rename command did not reach the device.</source>
        <translation>La orden de cambio de nombre no llegó al dispositivo.</translation>
    </message>
    <message>
        <source>Settings file written anew</source>
        <translation>Archivo de configuración reescrito</translation>
    </message>
    <message>
        <source>Some lines of the settings file could not be kept and were left out; the settings were kept. The old file was kept as %1.</source>
        <translation>Algunas líneas del archivo de configuración no se pudieron conservar y se omitieron; la configuración se ha conservado. El archivo anterior se guardó como %1.</translation>
    </message>
    <message>
        <source>The device does not send its state. Please unplug it and plug it in again.</source>
        <translation>El dispositivo no envía su estado. Desconéctelo y vuelva a conectarlo.</translation>
    </message>
</context>
<context>
    <name>PcrDialog</name>
    <message>
        <source>New PCR protocol</source>
        <translation>Nuevo protocolo PCR</translation>
    </message>
    <message>
        <source>Edit PCR protocol</source>
        <translation>Editar protocolo PCR</translation>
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
        <translation>Desnaturalización</translation>
    </message>
    <message>
        <source>Annealing</source>
        <translation>Hibridación</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Extensión</translation>
    </message>
</context>
<context>
    <name>Program</name>
    <message>
        <source>On</source>
        <translation>Activado</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Desactivado</translation>
    </message>
    <message>
        <source>Final cooling</source>
        <translation>Enfriamiento final</translation>
    </message>
    <message>
        <source>Heated lid</source>
        <translation>Tapa calefactada</translation>
    </message>
    <message>
        <source>Step %1:</source>
        <translation>Paso %1:</translation>
    </message>
    <message>
        <source>Initial denaturation</source>
        <translation>Desnaturalización inicial</translation>
    </message>
    <message>
        <source>Denaturation</source>
        <translation>Desnaturalización</translation>
    </message>
    <message>
        <source>Annealing</source>
        <translation>Hibridación</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Extensión</translation>
    </message>
    <message>
        <source>Number of cycles</source>
        <translation>Número de ciclos</translation>
    </message>
    <message>
        <source>Final extension</source>
        <translation>Extensión final</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Tiempo</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>Temperatura</translation>
    </message>
    <message>
        <source>Start temperature</source>
        <translation>Temperatura inicial</translation>
    </message>
    <message>
        <source>Final temperature</source>
        <translation>Temperatura final</translation>
    </message>
    <message>
        <source>Annealing end</source>
        <translation>Fin de hibridación</translation>
    </message>
    <message>
        <source>Extension end</source>
        <translation>Fin de extensión</translation>
    </message>
</context>
<context>
    <name>ProgramExporter</name>
    <message>
        <source>%1 could not be written: %2</source>
        <translation>No se pudo escribir %1: %2</translation>
    </message>
    <message>
        <source>%1 could not be read: %2</source>
        <translation>No se pudo leer %1: %2</translation>
    </message>
    <message>
        <source>the file is larger than %1 bytes</source>
        <translation>el archivo ocupa más de %1 bytes</translation>
    </message>
    <message>
        <source>the file holds more than %1 documents</source>
        <translation>el archivo contiene más de %1 documentos</translation>
    </message>
    <message>
        <source>the file holds more than %1 programs</source>
        <translation>el archivo contiene más de %1 programas</translation>
    </message>
    <message numerus="yes">
        <source>%1: %n program(s) with invalid values were left out.</source>
        <translation>
            <numerusform>%1: se omitió %n programa con valores no válidos.</numerusform>
            <numerusform>%1: se omitieron %n programas con valores no válidos.</numerusform>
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
        <translation>Guardar</translation>
    </message>
    <message>
        <source>Save and run</source>
        <translation>Guardar y ejecutar</translation>
    </message>
</context>
<context>
    <name>ProtocolEditor</name>
    <message>
        <source>New Protocol</source>
        <translation>Nuevo protocolo</translation>
    </message>
    <message>
        <source>Protocol name</source>
        <translation>Nombre del protocolo</translation>
    </message>
</context>
<context>
    <name>ProtocolsModel</name>
    <message>
        <source>New Protocol</source>
        <translation>Nuevo protocolo</translation>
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
        <translation>Tipo de paso no válido en el analizador YAML</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>En pausa</translation>
    </message>
    <message>
        <source>Running</source>
        <translation>En curso</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Detenido</translation>
    </message>
    <message>
        <source>Heating lid</source>
        <translation>Calentando la tapa</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>Cargando</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>Finalizado</translation>
    </message>
    <message>
        <source>No power</source>
        <translation>Sin alimentación</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Sin conexión</translation>
    </message>
    <message>
        <source>No error</source>
        <translation>Sin errores</translation>
    </message>
    <message>
        <source>Error 1 LB</source>
        <translation>Error 1 LB</translation>
    </message>
    <message>
        <source>Error 2 LL</source>
        <translation>Error 2 LL</translation>
    </message>
    <message>
        <source>Error 5 SB</source>
        <translation>Error 5 SB</translation>
    </message>
    <message>
        <source>Error 6 SL</source>
        <translation>Error 6 SL</translation>
    </message>
    <message>
        <source>Error 3 HB</source>
        <translation>Error 3 HB</translation>
    </message>
    <message>
        <source>Error 4 HL</source>
        <translation>Error 4 HL</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Error desconocido</translation>
    </message>
    <message>
        <source>Initial denaturation</source>
        <translation>Desnaturalización inicial</translation>
    </message>
    <message>
        <source>Denaturation</source>
        <translation>Desnaturalización</translation>
    </message>
    <message>
        <source>Annealing</source>
        <translation>Hibridación</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Extensión</translation>
    </message>
    <message>
        <source>Cycle</source>
        <translation>Ciclo</translation>
    </message>
    <message>
        <source>Final extension</source>
        <translation>Extensión final</translation>
    </message>
    <message>
        <source>Cool down</source>
        <translation>Enfriamiento</translation>
    </message>
    <message>
        <source>Initialization</source>
        <translation>Inicialización</translation>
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
        <translation>No</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sí</translation>
    </message>
    <message>
        <source>Yes to All</source>
        <translation>Sí a todo</translation>
    </message>
</context>
<context>
    <name>RunDataExportDialog</name>
    <message>
        <source>Choose file to export to</source>
        <translation>Elija el archivo de exportación</translation>
    </message>
    <message>
        <source>Csv file (*.csv)</source>
        <translation>Archivo CSV (*.csv)</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportar</translation>
    </message>
</context>
<context>
    <name>RunDialog</name>
    <message>
        <source>Select PCR machine</source>
        <translation>Seleccione el termociclador</translation>
    </message>
    <message>
        <source>No PCR machine connected</source>
        <translation>No hay ningún termociclador conectado</translation>
    </message>
    <message>
        <source>Upload</source>
        <translation>Enviar</translation>
    </message>
    <message>
        <source>Click OK to connect a Quorvin</source>
        <translation>Haga clic en Aceptar para conectar un Quorvin</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>RunDnaChart</name>
    <message>
        <source>DNA copies </source>
        <translation>Copias de ADN </translation>
    </message>
    <message>
        <source>Cycle No. </source>
        <translation>Ciclo n.º </translation>
    </message>
</context>
<context>
    <name>RunTempChart</name>
    <message>
        <source>Sample temp: </source>
        <translation>Temp. de la muestra: </translation>
    </message>
    <message>
        <source>Lid temp: </source>
        <translation>Temp. de la tapa: </translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Tiempo</translation>
    </message>
</context>
<context>
    <name>RunningInfo</name>
    <message>
        <source>Info</source>
        <translation>Información</translation>
    </message>
    <message>
        <source>Protocol name: </source>
        <translation>Nombre del protocolo: </translation>
    </message>
</context>
<context>
    <name>RunningStepInfo</name>
    <message>
        <source>Step %1: %2</source>
        <translation>Paso %1: %2</translation>
    </message>
    <message>
        <source>Cycle: </source>
        <translation>Ciclo: </translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 de %2</translation>
    </message>
    <message>
        <source>Step: </source>
        <translation>Paso: </translation>
    </message>
    <message>
        <source>Step time: </source>
        <translation>Tiempo del paso: </translation>
    </message>
    <message>
        <source>Total time: </source>
        <translation>Tiempo total: </translation>
    </message>
</context>
<context>
    <name>SafeFile</name>
    <message>
        <source>not a regular file</source>
        <translation>no es un archivo normal</translation>
    </message>
    <message>
        <source>%1 is a link that another user made in a folder open to everyone</source>
        <translation>%1 es un enlace que otro usuario creó en una carpeta abierta a todos</translation>
    </message>
    <message>
        <source>%1 is a link that another user made in a folder other users may write</source>
        <translation>%1 es un enlace que otro usuario creó en una carpeta en la que pueden escribir otros usuarios</translation>
    </message>
</context>
<context>
    <name>SingleAppManager</name>
    <message>
        <source>Cannot start</source>
        <translation>No se puede iniciar</translation>
    </message>
    <message>
        <source>the lock file %1 kept being replaced while it was locked</source>
        <translation>el archivo de bloqueo %1 fue reemplazado en cada intento de bloquearlo</translation>
    </message>
    <message>
        <source>%1 cannot start: %2.</source>
        <translation>%1 no puede iniciarse: %2.</translation>
    </message>
    <message>
        <source>something other than a file stands at the path of its lock file %1; remove it and start again</source>
        <translation>en la ruta de su archivo de bloqueo %1 hay algo que no es un archivo; elimínelo e inicie de nuevo</translation>
    </message>
    <message>
        <source>its lock file %1 cannot be made (%2)</source>
        <translation>no se puede crear su archivo de bloqueo %1 (%2)</translation>
    </message>
    <message>
        <source>no folder of the user&apos;s own could be made in %1 (%2)</source>
        <translation>no se pudo crear una carpeta propia del usuario en %1 (%2)</translation>
    </message>
    <message>
        <source>%1 is not a folder that only this user owns and may enter; have it removed and start again</source>
        <translation>%1 no es una carpeta que solo este usuario posea y en la que solo él pueda entrar; haga que la eliminen y vuelva a iniciar</translation>
    </message>
    <message>
        <source>the temporary folder %1 cannot be used (%2)</source>
        <translation>la carpeta temporal %1 no se puede usar (%2)</translation>
    </message>
    <message>
        <source>other users may move what the temporary folder %1 holds</source>
        <translation>otros usuarios pueden mover lo que contiene la carpeta temporal %1</translation>
    </message>
    <message>
        <source>the runtime folder %1 that the session names is not a folder that only this user owns and may enter</source>
        <translation>la carpeta de ejecución %1 que indica la sesión no es una carpeta que solo este usuario posea y en la que solo él pueda entrar</translation>
    </message>
    <message>
        <source>another instance holds its lock file %1 but does not answer; end it and start again</source>
        <translation>otra instancia mantiene su archivo de bloqueo %1 pero no responde; ciérrela y vuelva a iniciar</translation>
    </message>
    <message>
        <source>another instance (process %1) holds its lock file %2 but does not answer; end it and start again</source>
        <translation>otra instancia (proceso %1) mantiene su archivo de bloqueo %2 pero no responde; ciérrela y vuelva a iniciar</translation>
    </message>
</context>
<context>
    <name>SortComboBox</name>
    <message>
        <source>Sort by: </source>
        <translation>Ordenar por: </translation>
    </message>
    <message>
        <source>Most used</source>
        <translation>Más usados</translation>
    </message>
    <message>
        <source>A-Z</source>
        <translation>A-Z</translation>
    </message>
    <message>
        <source>Recent</source>
        <translation>Recientes</translation>
    </message>
    <message>
        <source>Favorites</source>
        <translation>Favoritos</translation>
    </message>
</context>
<context>
    <name>StepDeleteQuestion</name>
    <message>
        <source>Are you sure you want to delete this step?</source>
        <translation>¿Seguro que desea eliminar este paso?</translation>
    </message>
</context>
<context>
    <name>StepTitle</name>
    <message>
        <source>STEP </source>
        <translation>PASO </translation>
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
        <translation>Tiempo</translation>
    </message>
    <message>
        <source>Denaturation</source>
        <translation>Desnaturalización</translation>
    </message>
    <message>
        <source>Annealing</source>
        <translation>Hibridación</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Inicio</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Fin</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Extensión</translation>
    </message>
</context>
<context>
    <name>WaitDialog</name>
    <message>
        <source>Loading...</source>
        <translation>Cargando...</translation>
    </message>
</context>
<context>
    <name>WarningWindow</name>
    <message>
        <source>Warning</source>
        <translation>Advertencia</translation>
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
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>This file already exists:
%1
Do you want to replace it?</source>
        <translation>Este archivo ya existe:
%1
¿Desea reemplazarlo?</translation>
    </message>
    <message>
        <source>These files already exist:
%1
Do you want to replace them?</source>
        <translation>Estos archivos ya existen:
%1
¿Desea reemplazarlos?</translation>
    </message>
</context>
</TS>
