// The set-up flows' toasts, in English and Spanish.
import type { LocaleCode } from "../types";

export interface FlowTexts {
  installed(name: string): string;
  connected(name: string): string;
  uninstalled(name: string): string;
  installRequiredTitle: string;
  installRequired: string;
  autodeskNotInstalled: string;
  autodeskGetTitle: string;
  autodeskGet: string;
  autodeskStopped: string;
  autodeskFailedTitle: string;
  autodeskRevitMissing: string;
  autodeskTooOld: string;
  bridgeUpdated: string;
  revitReady: string;
  revitFailed: string;
  revitNotInstalled: string;
  revitRunningUpdate: string;
  revitRunning: string;
  revitDownload: string;
  blenderReady: string;
  blenderFailed: string;
  blenderNotInstalled: string;
  blenderRunning: string;
  pickProject: string;
  unrealReadOnly(project: string): string;
  unrealReady(project: string): string;
  unrealMissing(names: string): string;
  unrealFailed: string;
  unrealRunning: string;
  unrealProjectMissing: string;
  unrealAmbiguous: string;
  unrealPluginMissing: string;
  unrealEngineNotFound: string;
  unrealToolchain: string;
  unrealBuildFailed(line: string): string;
  unrealProjectLink(path: string): string;
  couldNotConnect: string;
  revitOpenProject: string;
  autodeskOpenModel: string;
  epicLateTitle: string;
  epicLate: string;
  switchedOff(other: string): string;
  worksWith(partner: string): string;
  disconnected: string;
}

const log = "unreal-plugin-build.log";

export const FLOW_TEXTS: Readonly<Record<LocaleCode, FlowTexts>> = {
  en: {
    installed: (n) => `${n} installed`,
    connected: (n) => `${n} connected`,
    uninstalled: (n) => `${n} uninstalled`,
    installRequiredTitle: "Install required",
    installRequired: "Install this connector before connecting.",
    autodeskNotInstalled: "The add-on was not installed. Press Connect to open Autodesk's installer again.",
    autodeskGetTitle: "Get the add-on from Autodesk",
    autodeskGet: 'In Autodesk Account, open Revit 2027 › Extensions and install "Revit 2027 MCP Server". Corvantis connects on its own once it is installed.',
    autodeskStopped: "Corvantis stopped looking for the add-on. Press Connect once it is installed.",
    autodeskFailedTitle: "Autodesk's Revit MCP could not be set up",
    autodeskRevitMissing:
      "Revit 2027 is not installed on this PC. Autodesk's MCP only works with Revit 2027.2 or later; for Revit 2024–2026 use the Revit connector.",
    autodeskTooOld: "Update Revit 2027 to 2027.2 or later, then press Connect again.",
    bridgeUpdated: "Ozmira Model Bridge updated",
    revitReady: "Revit is ready. Open a project, then press Connect.",
    revitFailed: "The Revit installer did not finish.",
    revitNotInstalled: "Revit is not installed on this PC.",
    revitRunningUpdate: "Close Revit to update Ozmira Model Bridge (it adds Revit 2027 and stops Revit from freezing), then press Connect again.",
    revitRunning: "Close Revit, then press Install again.",
    revitDownload: "The Ozmira Model Bridge installer could not be downloaded or did not match. Check your connection and try again.",
    blenderReady: "Blender is ready. Open Blender, then press Connect.",
    blenderFailed: "The Blender add-on was not installed.",
    blenderNotInstalled: "Blender 5.1 or newer is not installed on this PC.",
    blenderRunning: "Close Blender, then press Install again.",
    pickProject: "Choose the Unreal project",
    unrealReadOnly: (p) =>
      `Plugin copied into ${p}, but its project files are read-only (not checked out?). Check them out and press Install again, or enable Corvantis in Edit → Plugins.`,
    unrealReady: (p) => `${p} is ready: Corvantis and Epic's tools turn on by themselves. Open the project, then press Connect.`,
    unrealMissing: (n) => ` Your engine does not include ${n}: Corvantis works, without those tools.`,
    unrealFailed: "The Unreal plugin was not copied.",
    unrealRunning: "Close Unreal Editor for that project, then press Install again.",
    unrealProjectMissing: "That path is not an Unreal project.",
    unrealAmbiguous: "That folder has more than one Unreal project. Choose the .uproject file.",
    unrealPluginMissing: "The Corvantis Unreal plugin is not in this app build.",
    unrealEngineNotFound: "Couldn't find the Unreal Engine this project opens with. Open the project once in Unreal, close it, then press Install again.",
    unrealToolchain: 'Your engine needs Visual Studio 2022 with "Game development with C++" to compile the plugin. Install it, then press Install again.',
    unrealBuildFailed: (line) => `The plugin did not compile for your engine${line ? ` (${line})` : ""}. The full log is in the app's logs folder (${log}).`,
    unrealProjectLink: (path) =>
      `${path} in that project is a link to another place, and nothing is written through it. Replace it with the real file or folder, then press Install again.`,
    couldNotConnect: "Couldn't connect",
    revitOpenProject: "Open a project in Revit and wait for the Ozmira Bridge tab, then press Try again.",
    autodeskOpenModel: "Open a model in Revit 2027, then press Try again.",
    epicLateTitle: "Epic Editor not answering yet",
    epicLate: "Unreal Engine is connected. Epic's tools will join after you restart Unreal.",
    switchedOff: (o) => `${o} was disconnected: only one connector can be on at a time.`,
    worksWith: (p) => `Works together with ${p}.`,
    disconnected: "Disconnected",
  },
  es: {
    installed: (n) => `${n} instalado`,
    connected: (n) => `${n} conectado`,
    uninstalled: (n) => `${n} desinstalado`,
    installRequiredTitle: "Instalación requerida",
    installRequired: "Instala este conector antes de conectar.",
    autodeskNotInstalled: "No se instaló el add-on. Pulsa Conectar para abrir de nuevo el instalador de Autodesk.",
    autodeskGetTitle: "Descarga el add-on desde Autodesk",
    autodeskGet: 'En Autodesk Account, abre Revit 2027 › Extensiones e instala "Revit 2027 MCP Server". Corvantis se conecta solo en cuanto esté instalado.',
    autodeskStopped: "Corvantis dejó de buscar el add-on. Pulsa Conectar cuando esté instalado.",
    autodeskFailedTitle: "No se pudo preparar el MCP de Autodesk para Revit",
    autodeskRevitMissing:
      "Revit 2027 no está instalado en este equipo. El MCP de Autodesk solo funciona con Revit 2027.2 o posterior; para Revit 2024–2026 usa el conector Revit.",
    autodeskTooOld: "Actualiza Revit 2027 a la versión 2027.2 o posterior y vuelve a pulsar Conectar.",
    bridgeUpdated: "Ozmira Model Bridge actualizado",
    revitReady: "Revit quedó listo. Abre un proyecto y pulsa Conectar.",
    revitFailed: "El instalador de Revit no terminó.",
    revitNotInstalled: "Revit no está instalado en este equipo.",
    revitRunningUpdate: "Cierra Revit para actualizar Ozmira Model Bridge (añade Revit 2027 y evita que Revit se congele) y vuelve a pulsar Conectar.",
    revitRunning: "Cierra Revit y vuelve a pulsar Install.",
    revitDownload: "No se pudo descargar el instalador de Ozmira Model Bridge o no coincidió. Revisa la conexión e inténtalo de nuevo.",
    blenderReady: "Blender quedó listo. Abre Blender y pulsa Conectar.",
    blenderFailed: "No se instaló el complemento de Blender.",
    blenderNotInstalled: "Blender 5.1 o superior no está instalado en este equipo.",
    blenderRunning: "Cierra Blender y vuelve a pulsar Install.",
    pickProject: "Elige el proyecto de Unreal",
    unrealReadOnly: (p) =>
      `Plugin copiado en ${p}, pero sus archivos de proyecto son de solo lectura (¿sin checkout?). Haz checkout y vuelve a pulsar Instalar, o activa Corvantis en Edit → Plugins.`,
    unrealReady: (p) => `${p} quedó listo: Corvantis y las herramientas de Epic se activan solas. Abre el proyecto y pulsa Conectar.`,
    unrealMissing: (n) => ` Tu motor no trae ${n}: Corvantis funciona, sin esas herramientas.`,
    unrealFailed: "No se pudo copiar el plugin de Unreal.",
    unrealRunning: "Cierra Unreal Editor de ese proyecto y vuelve a pulsar Instalar.",
    unrealProjectMissing: "Esa ruta no es un proyecto de Unreal.",
    unrealAmbiguous: "Esa carpeta tiene más de un proyecto. Elige el archivo .uproject.",
    unrealPluginMissing: "Este build no incluye el plugin de Unreal.",
    unrealEngineNotFound: "No se encontró el Unreal Engine con el que abre este proyecto. Ábrelo una vez en Unreal, ciérralo y vuelve a pulsar Instalar.",
    unrealToolchain: 'Tu motor necesita Visual Studio 2022 con "Desarrollo de juegos con C++" para compilar el plugin. Instálalo y vuelve a pulsar Instalar.',
    unrealBuildFailed: (line) =>
      `El plugin no compiló para tu motor${line ? ` (${line})` : ""}. El log completo está en la carpeta de logs de la app (${log}).`,
    unrealProjectLink: (path) =>
      `${path} en ese proyecto es un enlace a otro lugar, y no se escribe nada a través de él. Cámbialo por el archivo o la carpeta reales y vuelve a pulsar Instalar.`,
    couldNotConnect: "No se pudo conectar",
    revitOpenProject: "Abre un proyecto en Revit, espera la pestaña Ozmira Bridge y pulsa Reintentar.",
    autodeskOpenModel: "Abre un modelo en Revit 2027 y pulsa Reintentar.",
    epicLateTitle: "Epic Editor aún no responde",
    epicLate: "Unreal Engine quedó conectado. Las herramientas de Epic se suman al reiniciar Unreal.",
    switchedOff: (o) => `${o} se desconectó: solo puede haber un conector activo a la vez.`,
    worksWith: (p) => `Funciona junto con ${p}.`,
    disconnected: "Desconectado",
  },
};
