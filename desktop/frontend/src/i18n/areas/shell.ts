// The shell around the chat: the orb, the sidebar rail, update prompts and the window buttons.
// English and Spanish side by side; the area's type holds both to the same keys.

export interface ShellStrings {
  orbBubbleDone: string;
  orbBubbleOpen: string;
  orbPillTalk: string;
  orbPillStopTalk: string;
  orbPillType: string;
  orbModeEnter: string;
  orbModeExit: string;
  orbComposerPlaceholder: string;
  sidebarModeChats: string;
  /** The notice card's close button. */
  toastClose: string;
  sidebarModeCode: string;
  sidebarRailCollapse: string;
  sidebarRailExpand: string;
  updateStatusError: string;
  updatePromptEyebrow: string;
  updatePromptTitle: string;
  updatePromptAvailable: string;
  updatePromptDownloading: string;
  updatePromptInstalling: string;
  updatePromptInstallError: string;
  updatePromptAdminPassword: string;
  updateFailAuthorisation: string;
  updateFailSignature: string;
  updateFailPackageManager(status: number): string;
  updateFailDownload: string;
  updateVersionCurrent: string;
  updateVersionNew: string;
  updateWhatsNew: string;
  updateReleaseNotes: readonly string[];
  updateLater: string;
  updateInstall: string;
  updateInstalling: string;
  windowMinimize: string;
  windowMaximize: string;
  windowRestore: string;
  windowClose: string;
}

export const shellEn: ShellStrings = {
  orbBubbleDone: "Answer ready · click to open",
  orbBubbleOpen: "Open in Corvantis",
  orbPillTalk: "Talk",
  orbPillStopTalk: "Stop",
  orbPillType: "Type",
  orbModeEnter: "Show orb",
  orbModeExit: "Hide orb",
  orbComposerPlaceholder: "Ask Norwenthal…",
  sidebarModeChats: "Chats",
  toastClose: "Close",
  sidebarModeCode: "Code",
  sidebarRailCollapse: "Collapse sidebar",
  sidebarRailExpand: "Expand sidebar",
  updateStatusError: "Could not check for updates.",
  updatePromptEyebrow: "New version",
  updatePromptTitle: "Update available",
  updatePromptAvailable: "A new build is ready to install.",
  updatePromptDownloading: "Downloading update…",
  updatePromptInstalling: "Installing update… The app will restart shortly.",
  updatePromptInstallError: "Could not install the update. Try again from Account → Check for updates.",
  updatePromptAdminPassword: "Your system will ask for an administrator password to install it.",
  updateFailAuthorisation: "The administrator password was not given, so nothing was installed.",
  updateFailSignature: "The package's signature did not match, so it was not installed.",
  updateFailPackageManager: (status) => `The package manager (apt-get) stopped with status ${status}.`,
  updateFailDownload: "The update could not be downloaded.",
  updateVersionCurrent: "Current",
  updateVersionNew: "New",
  updateWhatsNew: "What's new",
  updateReleaseNotes: [
    "New backgrounds. The desktop now opens onto a wider set of scenes, so the place you work can feel as considered as the work itself.",
    "Agent mode is sharper. It reads the task with more care, chooses the next move with better judgment, and stays with the hard parts until they are finished.",
    "The interface is quieter and more precise. Spacing, motion, and the controls you touch every day have been refined so the app gets out of the way.",
    "Projects. Open a folder and Agent can work inside it: read the code, change the files, and keep every conversation tied to that project.",
    "Agent mode has moved forward in a real way. It takes on harder work, keeps its judgment through long tasks, and finishes with far less back and forth.",
    "The interface has been polished. The details you live with every day feel quieter, clearer, and more deliberate.",
    "MCP connections are stronger. The apps and accounts you rely on come up more reliably, recover more cleanly, and stay with you through longer sessions.",
  ],
  updateLater: "Later",
  updateInstall: "Install update",
  updateInstalling: "Installing…",
  windowMinimize: "Minimize",
  windowMaximize: "Maximize",
  windowRestore: "Restore",
  windowClose: "Close",
};

export const shellEs: ShellStrings = {
  orbBubbleDone: "Respuesta lista · haz clic para abrir",
  orbBubbleOpen: "Abrir en Corvantis",
  orbPillTalk: "Hablar",
  orbPillStopTalk: "Detener",
  orbPillType: "Escribir",
  orbModeEnter: "Mostrar orbe",
  orbModeExit: "Ocultar orbe",
  orbComposerPlaceholder: "Pregúntale a Norwenthal…",
  sidebarModeChats: "Chats",
  toastClose: "Cerrar",
  sidebarModeCode: "Código",
  sidebarRailCollapse: "Contraer barra lateral",
  sidebarRailExpand: "Expandir barra lateral",
  updateStatusError: "No se pudieron buscar actualizaciones.",
  updatePromptEyebrow: "Nueva versión",
  updatePromptTitle: "Actualización disponible",
  updatePromptAvailable: "Hay una nueva versión lista para instalar.",
  updatePromptDownloading: "Descargando actualización…",
  updatePromptInstalling: "Instalando actualización… La app se reiniciará en breve.",
  updatePromptInstallError: "No se pudo instalar la actualización. Inténtalo de nuevo en Cuenta → Buscar actualizaciones.",
  updatePromptAdminPassword: "Tu sistema pedirá una contraseña de administrador para instalarla.",
  updateFailAuthorisation: "No se dio la contraseña de administrador, así que no se instaló nada.",
  updateFailSignature: "La firma del paquete no coincidía, así que no se instaló.",
  updateFailPackageManager: (status) => `El gestor de paquetes (apt-get) terminó con el estado ${status}.`,
  updateFailDownload: "No se pudo descargar la actualización.",
  updateVersionCurrent: "Actual",
  updateVersionNew: "Nueva",
  updateWhatsNew: "Novedades",
  updateReleaseNotes: [
    "Nuevos fondos. El escritorio abre ahora sobre más escenas, para que el lugar donde trabajas se sienta tan cuidado como el trabajo.",
    "El modo Agent está más afinado. Lee la tarea con más cuidado, elige el siguiente paso con mejor criterio y se queda en lo difícil hasta terminarlo.",
    "La interfaz queda más quieta y precisa. Espaciado, movimiento y los controles de cada día se refinaron para que la app se aparte del camino.",
    "Projects. Abre una carpeta y el Agent puede trabajar dentro: lee el código, cambia los archivos y deja cada conversación atada a ese proyecto.",
    "El modo Agent da un salto de verdad. Asume trabajo más difícil, sostiene el criterio en las tareas largas y termina con muchas menos idas y vueltas.",
    "La interfaz fue pulida. Los detalles con los que convives cada día se sienten más quietos, más claros y más deliberados.",
    "Los MCP están mejor. Las apps y las cuentas que usas aparecen con más firmeza, se recuperan con más limpieza y aguantan sesiones más largas.",
  ],
  updateLater: "Más tarde",
  updateInstall: "Instalar actualización",
  updateInstalling: "Instalando…",
  windowMinimize: "Minimizar",
  windowMaximize: "Maximizar",
  windowRestore: "Restaurar",
  windowClose: "Cerrar",
};
