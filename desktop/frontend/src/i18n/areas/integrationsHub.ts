// The integrations hub's texts in English and Spanish: the screens' labels, and per kind of
// integration its guide, description, security note, environment labels and examples.
import type { LocaleCode } from "../types";

export type StepDone = "installed" | "connected" | null;

export interface KindTexts {
  requirements: string[];
  steps: [string, StepDone][];
  studio: string[];
  description: string;
  security: string;
  envLabels: Record<string, string>;
  examples: string[];
}

export interface HubTexts {
  title: string;
  close: string;
  skills: string;
  connectors: string;
  plugins: string;
  loadingConnectors: string;
  loadingConnector: string;
  installed: string;
  notInstalled: string;
  connected: string;
  error: string;
  loadFailedTitle: string;
  loadFailedHint: string;
  emptyTitle: string;
  emptyHint: string;
  tryAgain: string;
  connectorLoadFailed: string;
  back: string;
  publisher: string;
  transport: string;
  security: string;
  documentation: string;
  httpUrl: string;
  connection: string;
  examplesLead: string;
  installing: string;
  compiling: string;
  connecting: string;
  openingBrowser: string;
  disconnecting: string;
  disconnect: string;
  connect: string;
  uninstall: string;
  connectorLabel: string;
  uninstallTitle(name: string): string;
  uninstallBody: string;
  verified: string;
  cancel: string;
  removing: string;
  removeAddon: string;
  whatYouNeed: string;
  howToSetUp: string;
  forStudios: string;
  done: string;
  pressConnect: string;
  pluginsTitle: string;
  loadBlender: string;
  loadUnreal: string;
  templateLoaded: string;
  importJson: string;
  pluginImported: string;
  pluginsImported(n: number): string;
  invalidJson: string;
  useFormat: string;
  installedPlugins: string;
  noPlugins: string;
  saveUrl: string;
  urlSaved: string;
  on: string;
  off: string;
  remove: string;
  pluginRemoved: string;
  toolsReady(n: number): string;
  couldNotConnectTo(name: string): string;
  pluginInactive: string;
  comingSoon: string;
  skillsBody: string;
  serverConnected(name: string): string;
  kinds: Record<HubKind, KindTexts>;
}

const BUILD_FLAGS = "-ModelContextProtocolStartServer -ModelContextProtocolPort=8123";

const EN_KINDS = {
  blender: {
    requirements: ["Blender 5.1 or newer", "Windows"],
    steps: [
      ["With Blender closed, press Connect: it installs the Blender add-on", "installed"],
      ["Open Blender", null],
      ["Press Connect", "connected"],
    ],
    studio: [],
    description: "Connect and control your Blender workspace directly with the assistant to automate scene creation, editing, and modeling tasks.",
    security: "Keeps your local projects secure. Please only connect to trusted design files and workspaces.",
    envLabels: { BLENDER_MCP_DIR: "Connector Files Path", BLENDER_HOST: "Connection IP Address", BLENDER_PORT: "Connection Port" },
    examples: ["Make a scene with a red cube on a table", "Add a warm light and a camera looking at the center", "Tell me which objects are in the scene"],
  },
  houdini: {
    requirements: ["Houdini 20.5 or newer", "uv (winget install Astral.uv)"],
    steps: [
      ["In Houdini, run houdini_bridge/install_shelf.py and start the bridge from its shelf tool", null],
      ["Load the Roads HDA (corvantis::roads::1.0)", null],
      ["Check the connector files path below, then press Connect", "connected"],
    ],
    studio: ["Put the Roads HDA on the studio's shared OTL scan path so every artist has it"],
    description: "Empower the assistant to build procedurally generated roads, terrain, and props directly inside your Houdini projects.",
    security: "Ensures safe operations. Advanced custom script execution is locked by default to protect your workspace.",
    envLabels: {
      HOUDINI_MCP_DIR: "Connector Files Path",
      HOUDINI_HOST: "Connection IP Address",
      HOUDINI_PORT: "Connection Port",
      HOUDINI_MCP_ALLOW_CODE: "Allow Advanced Scripts (0 = No, 1 = Yes)",
    },
    examples: ["Create a sphere and add noise to its surface", "Tell me which nodes are in this scene", "Make a 10 by 10 grid of boxes"],
  },
  revit: {
    requirements: ["Autodesk Revit 2024 to 2027", "Windows"],
    steps: [
      ["Press Connect: it installs Ozmira Model Bridge 1.5, with its own Python", "installed"],
      ["Open Revit with a project", null],
      ["Press Connect", "connected"],
    ],
    studio: [],
    description: "Control Autodesk Revit from Corvantis. Create and modify architectural elements, views, sheets, families, and MEP systems with 100+ tools.",
    security: "The MCP talks to Revit through a local HTTP bridge on this PC. All communication stays on your machine.",
    envLabels: { MCP_REVIT_BRIDGE_URL: "Revit Bridge URL", MCP_REVIT_MODE: "Connection mode" },
    examples: ["Tell me how many walls this project has", "List the rooms with their area", "Show me the doors on the first level"],
  },
  revitAutodesk: {
    requirements: ["Autodesk Revit 2027.2 or later", 'Autodesk\'s "Revit 2027 MCP Server" add-on'],
    steps: [
      ["Get the add-on from Autodesk Account: Revit 2027 › Extensions", null],
      ["Open Revit 2027 with a model", null],
      ["Press Connect", "connected"],
    ],
    studio: [],
    description:
      "Autodesk's official MCP server for Revit 2027. Ask about the open model: elements, properties, views and sheets. With Autodesk's Write or Experimental add-on it can also change the model.",
    security:
      "Runs on this PC as Autodesk's add-on; Revit data only goes to the assistant. The Write and Experimental add-ons can modify the model, so keep a backup. It is a Technical Preview and Autodesk may change it.",
    envLabels: {},
    examples: ["Tell me how many walls this model has", "List the rooms with their area", "Take me to the first level view"],
  },
  unreal: {
    requirements: ["Unreal Engine 5.8 or newer", "Visual Studio 2022, only if your engine is not the Launcher one"],
    steps: [
      ["With Unreal closed, press Connect and pick the project's .uproject", "installed"],
      ["Open the project in Unreal", null],
      ["Press Connect. Epic Editor connects along with it", "connected"],
    ],
    studio: [
      "Install turns on Corvantis, PCG, PCG Primitives, Unreal MCP and Epic's Toolsets in the .uproject",
      "Version once: Plugins/Corvantis, the .uproject and Config/DefaultEditorPerProjectUserSettings.ini",
      "Everyone else installs Norwenthal Desktop and only presses Connect",
      "Kit profiles (which mesh is a wall, a sidewalk or a lamp) live in the project folder, Norwenthal/Kits: version them with the assets",
      `Build machines: ${BUILD_FLAGS}`,
    ],
    description:
      "Control Unreal Editor from Norwenthal: selection, move, duplicate, cameras. Uses the Corvantis plugin inside the engine (Window → Corvantis).",
    security: "Talks to Unreal on localhost only. Disable Epic Unreal MCP if it is using port 8001. Duplicate can be turned off in the plugin settings.",
    envLabels: { MCP_HTTP_URL: "MCP HTTP URL", MCP_HTTP_PORT: "Port hint" },
    examples: ["Move the selected object one meter up", "Duplicate what I have selected", "Create a camera looking at the scene"],
  },
  epic: {
    requirements: ["Unreal Engine 5.8 or newer", "The Unreal Engine connector"],
    steps: [
      ["Set up Unreal Engine: it turns Epic's tools on in the project", "installed"],
      ["Open the project in Unreal", null],
      ["It connects along with Unreal Engine. Press Connect here only to retry", "connected"],
    ],
    studio: [
      "Without the Corvantis install: enable Unreal MCP and PCG Toolset, then turn on Model Context Protocol › Auto Start Server on port 8123 in Editor Preferences",
      `Build machines: ${BUILD_FLAGS}`,
      "PCG, Cesium and City Sample stay in the project. Corvantis does not download them",
    ],
    description: "Epic's editor tools: materials, PCG, properties and a picture of the viewport. The Corvantis plugin still builds the district.",
    security: "Localhost only, port 8123. It shares the editor with Corvantis, so only one of them can change the level at a time.",
    envLabels: { MCP_HTTP_URL: "Epic MCP URL" },
    examples: ["Change the selected object material to metal", "Take a capture of the current view", "Tell me the properties of the selected object"],
  },
  canva: {
    requirements: ["A Canva account", "Designs that belong to that account"],
    steps: [["Press Connect and sign in to Canva", "connected"]],
    studio: [],
    description: "Search, create, and export designs in your Canva account.",
    security: "Uses your Canva sign-in over HTTPS. Corvantis does not keep the design files on this computer.",
    envLabels: { MCP_HTTP_URL: "Canva MCP URL" },
    examples: ["Find my Canva designs about the sales presentation", "Create an Instagram post design about a sale", "Export my latest design as a PDF"],
  },
} satisfies Record<string, KindTexts>;

/** The kinds of integration the hub has texts for: the catalog's kinds are checked against these where the hub reads them. */
export type HubKind = keyof typeof EN_KINDS;

const ES_KINDS: Record<HubKind, KindTexts> = {
  blender: {
    requirements: ["Blender 5.1 o superior", "Windows"],
    steps: [
      ["Con Blender cerrado, pulsa Conectar: instala el complemento de Blender", "installed"],
      ["Abre Blender", null],
      ["Pulsa Conectar", "connected"],
    ],
    studio: [],
    description: "Conecta y controla tu espacio de trabajo en Blender con el asistente para automatizar creación de escenas, edición y modelado.",
    security: "Mantiene tus proyectos locales seguros. Conecta solo a archivos y espacios de diseño de confianza.",
    envLabels: { BLENDER_MCP_DIR: "Ruta de archivos del conector", BLENDER_HOST: "Dirección IP de conexión", BLENDER_PORT: "Puerto de conexión" },
    examples: ["Crea una escena con un cubo rojo sobre una mesa", "Agrega una luz cálida y una cámara mirando al centro", "Dime qué objetos hay en la escena"],
  },
  houdini: {
    requirements: ["Houdini 20.5 o superior", "uv (winget install Astral.uv)"],
    steps: [
      ["En Houdini, ejecuta houdini_bridge/install_shelf.py y arranca el puente desde su herramienta del shelf", null],
      ["Carga el HDA Roads (corvantis::roads::1.0)", null],
      ["Revisa la ruta de archivos del conector abajo y pulsa Conectar", "connected"],
    ],
    studio: ["Pon el HDA Roads en la ruta OTL compartida del estudio para que todos lo tengan"],
    description: "Permite al asistente crear carreteras, terreno y props procedimentales directamente en tus proyectos de Houdini.",
    security: "Operaciones seguras. La ejecución avanzada de scripts personalizados está bloqueada por defecto para proteger tu espacio de trabajo.",
    envLabels: {
      HOUDINI_MCP_DIR: "Ruta de archivos del conector",
      HOUDINI_HOST: "Dirección IP de conexión",
      HOUDINI_PORT: "Puerto de conexión",
      HOUDINI_MCP_ALLOW_CODE: "Permitir scripts avanzados (0 = No, 1 = Sí)",
    },
    examples: ["Crea una esfera y dale ruido a su superficie", "Dime qué nodos hay en esta escena", "Haz una cuadrícula de 10 por 10 cajas"],
  },
  revit: {
    requirements: ["Autodesk Revit 2024 a 2027", "Windows"],
    steps: [
      ["Pulsa Conectar: instala Ozmira Model Bridge 1.5, con su propio Python", "installed"],
      ["Abre Revit con un proyecto", null],
      ["Pulsa Conectar", "connected"],
    ],
    studio: [],
    description:
      "Controla Autodesk Revit desde Corvantis. Crea y modifica elementos arquitectónicos, vistas, planos, familias y sistemas MEP con más de 100 herramientas.",
    security: "El MCP habla con Revit a través de un puente HTTP local en este equipo. Toda la comunicación es local.",
    envLabels: { MCP_REVIT_BRIDGE_URL: "URL del bridge de Revit", MCP_REVIT_MODE: "Modo de conexión" },
    examples: ["Dime cuántos muros tiene este proyecto", "Haz una lista de las habitaciones con su área", "Muéstrame las puertas del primer nivel"],
  },
  revitAutodesk: {
    requirements: ["Autodesk Revit 2027.2 o posterior", 'Add-on "Revit 2027 MCP Server" de Autodesk'],
    steps: [
      ["Descarga el add-on desde Autodesk Account: Revit 2027 › Extensiones", null],
      ["Abre Revit 2027 con un modelo", null],
      ["Pulsa Conectar", "connected"],
    ],
    studio: [],
    description:
      "El servidor MCP oficial de Autodesk para Revit 2027. Pregunta por el modelo abierto: elementos, propiedades, vistas y planos. Con el add-on Write o Experimental de Autodesk también puede cambiar el modelo.",
    security:
      "Se ejecuta en este equipo como add-on de Autodesk; los datos de Revit solo van al asistente. Los add-ons Write y Experimental pueden modificar el modelo, así que guarda una copia. Es una Technical Preview y Autodesk puede cambiarla.",
    envLabels: {},
    examples: ["Dime cuántos muros tiene este modelo", "Haz una lista de las habitaciones con su área", "Llévame a la vista del primer nivel"],
  },
  unreal: {
    requirements: ["Unreal Engine 5.8 o superior", "Visual Studio 2022, solo si tu motor no es el del Launcher"],
    steps: [
      ["Con Unreal cerrado, pulsa Conectar y elige el .uproject del proyecto", "installed"],
      ["Abre el proyecto en Unreal", null],
      ["Pulsa Conectar. Epic Editor se conecta junto con él", "connected"],
    ],
    studio: [
      "Instalar activa en el .uproject Corvantis, PCG, PCG Primitives, Unreal MCP y las Toolsets de Epic",
      "Versionen una vez: Plugins/Corvantis, el .uproject y Config/DefaultEditorPerProjectUserSettings.ini",
      "Los demás instalan Norwenthal Desktop y solo pulsan Conectar",
      "Los perfiles de kit (qué malla es muro, acera o farola) viven en la carpeta del proyecto, Norwenthal/Kits: versiónenlos con los assets",
      `Máquinas de build: ${BUILD_FLAGS}`,
    ],
    description: "Controla Unreal Editor desde Norwenthal: selección, mover, duplicar, cámaras. Usa el plugin Corvantis dentro del motor (Window → Corvantis).",
    security: "Solo localhost. Desactiva el Unreal MCP de Epic si ocupa el puerto 8001. Duplicate se puede apagar en ajustes del plugin.",
    envLabels: { MCP_HTTP_URL: "URL HTTP del MCP", MCP_HTTP_PORT: "Puerto (pista)" },
    examples: ["Mueve el objeto seleccionado un metro hacia arriba", "Duplica lo que tengo seleccionado", "Crea una cámara mirando a la escena"],
  },
  epic: {
    requirements: ["Unreal Engine 5.8 o superior", "El conector Unreal Engine"],
    steps: [
      ["Configura Unreal Engine: activa las herramientas de Epic en el proyecto", "installed"],
      ["Abre el proyecto en Unreal", null],
      ["Se conecta junto con Unreal Engine. Pulsa Conectar aquí solo para reintentar", "connected"],
    ],
    studio: [
      "Sin la instalación de Corvantis: activa Unreal MCP y PCG Toolset, y en Editor Preferences enciende Model Context Protocol › Auto Start Server en el puerto 8123",
      `Máquinas de build: ${BUILD_FLAGS}`,
      "PCG, Cesium y City Sample se quedan en el proyecto. Corvantis no los descarga",
    ],
    description:
      "Herramientas del editor de Epic: materiales, PCG, propiedades y una foto del viewport. El plugin de Corvantis sigue construyendo el distrito.",
    security: "Solo localhost, puerto 8123. Comparte el editor con Corvantis, así que solo uno puede cambiar el nivel a la vez.",
    envLabels: { MCP_HTTP_URL: "URL del MCP de Epic" },
    examples: [
      "Cambia el material del objeto seleccionado a metal",
      "Toma una captura de la vista actual",
      "Dime qué propiedades tiene el objeto seleccionado",
    ],
  },
  canva: {
    requirements: ["Una cuenta de Canva", "Diseños que sean de esa cuenta"],
    steps: [["Pulsa Conectar e inicia sesión en Canva", "connected"]],
    studio: [],
    description: "Busca, crea y exporta diseños en tu cuenta de Canva.",
    security: "Usa tu sesión de Canva por HTTPS. Corvantis no guarda los diseños en este equipo.",
    envLabels: { MCP_HTTP_URL: "URL del MCP de Canva" },
    examples: [
      "Busca mis diseños de Canva sobre la presentación de ventas",
      "Crea un diseño para una publicación de Instagram sobre una oferta",
      "Exporta mi último diseño como PDF",
    ],
  },
};

export const HUB_TEXTS: Readonly<Record<LocaleCode, HubTexts>> = {
  en: {
    title: "Integrations",
    close: "Close",
    skills: "Skills",
    connectors: "Connectors",
    plugins: "Plugins",
    loadingConnectors: "Loading connectors…",
    loadingConnector: "Loading connector…",
    installed: "Installed",
    notInstalled: "Not installed",
    connected: "Connected",
    error: "Error",
    loadFailedTitle: "We couldn't load the connectors",
    loadFailedHint: "Check your internet connection, then press Try again.",
    emptyTitle: "No connectors in catalog",
    emptyHint: "Check your internet connection and try again.",
    tryAgain: "Try again",
    connectorLoadFailed: "We couldn't load this connector.",
    back: "Back",
    publisher: "Publisher",
    transport: "Transport",
    security: "Security",
    documentation: "Documentation",
    httpUrl: "HTTP URL",
    connection: "Connection",
    examplesLead: "You can ask it things like:",
    installing: "Installing…",
    compiling: "Compiling for your engine…",
    connecting: "Connecting…",
    openingBrowser: "Opening your browser…",
    disconnecting: "Disconnecting…",
    disconnect: "Disconnect",
    connect: "Connect",
    uninstall: "Uninstall",
    connectorLabel: "Connector",
    uninstallTitle: (n) => `Uninstall ${n}?`,
    uninstallBody:
      "This removes the connector from this device. Saved settings and the connection to the agent will be cleared. You can install it again from the catalog at any time.",
    verified: "Verified MCP integration",
    cancel: "Cancel",
    removing: "Removing…",
    removeAddon: "Also remove the add-on from Windows",
    whatYouNeed: "What you need",
    howToSetUp: "How to set it up",
    forStudios: "For studios",
    done: "Done",
    pressConnect: "Press Connect",
    pluginsTitle: "Plugins",
    loadBlender: "Load Blender template",
    loadUnreal: "Load Unreal MCP template",
    templateLoaded: "Template loaded",
    importJson: "Import JSON",
    pluginImported: "Plugin imported",
    pluginsImported: (n) => `${n} plugins imported`,
    invalidJson: "Invalid JSON",
    useFormat: "Use the Claude Desktop mcpServers format.",
    installedPlugins: "Installed plugins",
    noPlugins: "No custom plugins yet.",
    saveUrl: "Save URL",
    urlSaved: "URL saved",
    on: "On",
    off: "Off",
    remove: "Remove",
    pluginRemoved: "Plugin removed",
    toolsReady: (n) => (n === 1 ? `${n} tool ready` : `${n} tools ready`),
    couldNotConnectTo: (n) => `Couldn't connect to ${n}`,
    serverConnected: (n) => `${n} connected`,
    pluginInactive: "Plugin inactive",
    comingSoon: "Coming soon",
    skillsBody: "You will be able to enable skills that shape how Norwenthal responds — separate from MCP connectors that run tools on your machine.",
    kinds: EN_KINDS,
  },
  es: {
    title: "Integraciones",
    close: "Cerrar",
    skills: "Skills",
    connectors: "Conectores",
    plugins: "Plugins",
    loadingConnectors: "Cargando conectores…",
    loadingConnector: "Cargando conector…",
    installed: "Instalado",
    notInstalled: "No instalado",
    connected: "Conectado",
    error: "Error",
    loadFailedTitle: "No pudimos cargar los conectores",
    loadFailedHint: "Revisa tu conexión a internet y pulsa Reintentar.",
    emptyTitle: "No hay conectores en el catálogo",
    emptyHint: "Revisa tu conexión a internet y vuelve a intentarlo.",
    tryAgain: "Reintentar",
    connectorLoadFailed: "No pudimos cargar este conector.",
    back: "Volver",
    publisher: "Publicado por",
    transport: "Transporte",
    security: "Seguridad",
    documentation: "Documentación",
    httpUrl: "URL HTTP",
    connection: "Conexión",
    examplesLead: "Puedes pedirle, por ejemplo:",
    installing: "Instalando…",
    compiling: "Compilando para tu motor…",
    connecting: "Conectando…",
    openingBrowser: "Abriendo tu navegador…",
    disconnecting: "Desconectando…",
    disconnect: "Desconectar",
    connect: "Conectar",
    uninstall: "Desinstalar",
    connectorLabel: "Conector",
    uninstallTitle: (n) => `¿Desinstalar ${n}?`,
    uninstallBody:
      "Esto quita el conector de este equipo. Se borrarán los ajustes guardados y la conexión con el agente. Puedes instalarlo de nuevo desde el catálogo cuando quieras.",
    verified: "Integración MCP verificada",
    cancel: "Cancelar",
    removing: "Eliminando…",
    removeAddon: "Quitar también el add-on de Windows",
    whatYouNeed: "Qué necesitas",
    howToSetUp: "Cómo instalar",
    forStudios: "Para estudios",
    done: "Hecho",
    pressConnect: "Pulsa Conectar",
    pluginsTitle: "Plugins",
    loadBlender: "Cargar plantilla Blender",
    loadUnreal: "Cargar plantilla Unreal MCP",
    templateLoaded: "Plantilla cargada",
    importJson: "Importar JSON",
    pluginImported: "Plugin importado",
    pluginsImported: (n) => `${n} plugins importados`,
    invalidJson: "JSON no válido",
    useFormat: "Usa el formato mcpServers de Claude Desktop.",
    installedPlugins: "Plugins instalados",
    noPlugins: "Aún no hay plugins personalizados.",
    saveUrl: "Guardar URL",
    urlSaved: "URL guardada",
    on: "Activado",
    off: "Desactivado",
    remove: "Quitar",
    pluginRemoved: "Plugin eliminado",
    toolsReady: (n) => (n === 1 ? `${n} herramienta lista` : `${n} herramientas listas`),
    couldNotConnectTo: (n) => `No se pudo conectar a ${n}`,
    serverConnected: (n) => `${n} conectado`,
    pluginInactive: "Plugin inactivo",
    comingSoon: "Próximamente",
    skillsBody: "Podrás activar skills que moldeen cómo responde Norwenthal — aparte de los conectores MCP que ejecutan herramientas en tu equipo.",
    kinds: ES_KINDS,
  },
};
