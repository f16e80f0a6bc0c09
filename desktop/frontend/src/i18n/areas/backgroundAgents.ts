// Background agents: the texts of their statuses, actions, schedules and error codes, and of the
// desktop runtime. Texts take "{{name}}" parameters; a code without a text of its own gets the generic one.
interface AgentErrorTexts {
  codes: Record<string, string>;
  generic: string;
}

const AGENT_CONFLICT_EN = "This task changed on another device. Showing the latest version.";
const AGENT_QUEUE_EN = "The task queue is busy. Try again.";
const AGENT_LOCAL_EN = "Your computer could not finish this. Try again.";

const AGENT_ERROR_CODES_EN = {
  too_many_open_tasks: "Too many tasks in progress",
  schedule_limit_reached: "Recurring task limit reached",
  instruction_too_short: "Describe the task in a few more words",
  queue_unavailable: AGENT_QUEUE_EN,
  enqueue_failed: AGENT_QUEUE_EN,
  request_in_progress: AGENT_QUEUE_EN,
  timeout: "It took too long",
  state_changed: AGENT_CONFLICT_EN,
  decision_in_progress: AGENT_CONFLICT_EN,
  action_in_progress: AGENT_CONFLICT_EN,
  not_waiting_approval: AGENT_CONFLICT_EN,
  not_cancellable: AGENT_CONFLICT_EN,
  task_in_progress: "Wait for the task to finish before continuing it.",
  name_required: "Give this agent a name",
  agent_limit: "Agent limit reached",
  default_agent: "This agent stays. Your existing tasks already use it.",
  agent_in_use: "This agent still has a task in progress.",
  runtime_unavailable: "Your computer did not connect in time. Ask again with it turned on.",
  local_error: AGENT_LOCAL_EN,
  export_failed: AGENT_LOCAL_EN,
  write_failed: AGENT_LOCAL_EN,
  open_failed: AGENT_LOCAL_EN,
  runtime_not_allowed: AGENT_LOCAL_EN,
  app_missing: "Install Word or another app that opens .docx files.",
  nothing_to_open: "This task has no result to open yet.",
};

const AGENT_CONFLICT_ES = "Esta tarea cambió en otro dispositivo. Te mostramos la versión más reciente.";
const AGENT_QUEUE_ES = "La cola de tareas está ocupada. Inténtalo de nuevo.";
const AGENT_LOCAL_ES = "Tu computadora no pudo completarlo. Inténtalo de nuevo.";

const AGENT_ERROR_CODES_ES: Record<keyof typeof AGENT_ERROR_CODES_EN, string> = {
  too_many_open_tasks: "Hay demasiadas tareas en curso",
  schedule_limit_reached: "Llegaste al límite de tareas recurrentes",
  instruction_too_short: "Describe la tarea con un poco más de detalle",
  queue_unavailable: AGENT_QUEUE_ES,
  enqueue_failed: AGENT_QUEUE_ES,
  request_in_progress: AGENT_QUEUE_ES,
  timeout: "Tardó demasiado",
  state_changed: AGENT_CONFLICT_ES,
  decision_in_progress: AGENT_CONFLICT_ES,
  action_in_progress: AGENT_CONFLICT_ES,
  not_waiting_approval: AGENT_CONFLICT_ES,
  not_cancellable: AGENT_CONFLICT_ES,
  task_in_progress: "Espera a que la tarea termine para continuarla.",
  name_required: "Ponle un nombre a este agente",
  agent_limit: "Llegaste al límite de agentes",
  default_agent: "Este agente se queda. Es el que ya usan tus tareas.",
  agent_in_use: "Este agente aún tiene una tarea en curso.",
  runtime_unavailable: "Tu computadora no se conectó a tiempo. Pídelo de nuevo con ella encendida.",
  local_error: AGENT_LOCAL_ES,
  export_failed: AGENT_LOCAL_ES,
  write_failed: AGENT_LOCAL_ES,
  open_failed: AGENT_LOCAL_ES,
  runtime_not_allowed: AGENT_LOCAL_ES,
  app_missing: "Instala Word u otra app que abra archivos .docx.",
  nothing_to_open: "Esta tarea aún no tiene un resultado para abrir.",
};

const agentErrorsEn: AgentErrorTexts = { codes: AGENT_ERROR_CODES_EN, generic: "Something went wrong" };
const agentErrorsEs: AgentErrorTexts = { codes: AGENT_ERROR_CODES_ES, generic: "Algo salió mal" };

function prefixed(prefix: string, table: Record<string, string>): Record<string, string> {
  return Object.fromEntries(Object.entries(table).map(([k, v]) => [prefix + k, v]));
}

const AGENT_TEXTS_EN = {
  "status.queued": "Queued",
  "status.running": "Working…",
  "status.waiting_approval": "Needs your OK",
  "status.waiting_runtime": "Waiting for a device",
  "status.scheduled": "Scheduled",
  "status.completed": "Done",
  "status.failed": "Failed",
  "status.cancelled": "Cancelled",
  "section.waiting": "Needs your OK",
  "section.active": "In progress",
  "section.scheduled": "Scheduled",
  "section.done": "Finished",
  "event.approval": "You reviewed the actions",
  "kind.read": "Read",
  "kind.draft": "Draft",
  "kind.send": "Send",
  "kind.archive": "Archive",
  "kind.mark_read": "Mark read",
  "kind.trash": "Trash",
  "kind.delete": "Delete",
  "kind.publish": "Publish",
  "kind.purchase": "Buy",
  "kind.transfer_money": "Move money",
  "kind.production_change": "Change production",
  "kind.other": "Other",
  "risk.read": "Read only",
  "risk.write": "Draft only",
  "risk.system": "Acts outside the app",
  "state.auto": "Done automatically",
  "state.pending_approval": "Waiting for your OK",
  "state.approved": "Approved",
  "state.executed": "Done",
  "state.rejected": "Denied",
  "state.blocked": "Blocked by your rules",
  "state.failed": "Failed",
  "origin.mobile": "From your phone",
  "origin.desktop": "From your computer",
  "origin.web": "From the web",
  "when.now": "Do it now",
  "when.in_hour": "In 1 hour",
  "when.daily": "Every day",
  "when.weekly": "Every week",
  "every.hour": "Every hour",
  "every.day": "Every day",
  "every.week": "Every week",
  "every.minutes": "Every {{n}} min",
  "title.openInWord": "Open in Word",
  "runtime.openedSummary": "Opened in Word on your computer: {{file}}",
  "tray.open": "Open",
  "tray.quit": "Quit",
  "tray.tooltip": "Ready for your tasks",
  "error.generic": agentErrorsEn.generic,
};

export type AgentTextKey = keyof typeof AGENT_TEXTS_EN;

const AGENT_TEXTS_ES: Record<AgentTextKey, string> = {
  "status.queued": "En cola",
  "status.running": "Trabajando…",
  "status.waiting_approval": "Necesita tu OK",
  "status.waiting_runtime": "Esperando un dispositivo",
  "status.scheduled": "Programada",
  "status.completed": "Lista",
  "status.failed": "Falló",
  "status.cancelled": "Cancelada",
  "section.waiting": "Necesitan tu OK",
  "section.active": "En curso",
  "section.scheduled": "Programadas",
  "section.done": "Terminadas",
  "event.approval": "Revisaste las acciones",
  "kind.read": "Leer",
  "kind.draft": "Redactar",
  "kind.send": "Enviar",
  "kind.archive": "Archivar",
  "kind.mark_read": "Marcar leído",
  "kind.trash": "Papelera",
  "kind.delete": "Borrar",
  "kind.publish": "Publicar",
  "kind.purchase": "Comprar",
  "kind.transfer_money": "Mover dinero",
  "kind.production_change": "Tocar producción",
  "kind.other": "Otra",
  "risk.read": "Solo lectura",
  "risk.write": "Solo borrador",
  "risk.system": "Actúa fuera de la app",
  "state.auto": "Hecha automáticamente",
  "state.pending_approval": "Esperando tu OK",
  "state.approved": "Aprobada",
  "state.executed": "Hecha",
  "state.rejected": "Denegada",
  "state.blocked": "Bloqueada por tus reglas",
  "state.failed": "Falló",
  "origin.mobile": "Desde tu teléfono",
  "origin.desktop": "Desde tu computadora",
  "origin.web": "Desde la web",
  "when.now": "Hacerlo ahora",
  "when.in_hour": "En 1 hora",
  "when.daily": "Cada día",
  "when.weekly": "Cada semana",
  "every.hour": "Cada hora",
  "every.day": "Cada día",
  "every.week": "Cada semana",
  "every.minutes": "Cada {{n}} min",
  "title.openInWord": "Abrir en Word",
  "runtime.openedSummary": "Abierto en Word en tu computadora: {{file}}",
  "tray.open": "Abrir",
  "tray.quit": "Salir",
  "tray.tooltip": "Lista para tus tareas",
  "error.generic": agentErrorsEs.generic,
};

/** The whole dictionary of one language; the error codes' texts sit under "error." + code. */
export const agentTextsEn: Readonly<Record<string, string>> = { ...AGENT_TEXTS_EN, ...prefixed("error.", AGENT_ERROR_CODES_EN) };
export const agentTextsEs: Readonly<Record<string, string>> = { ...AGENT_TEXTS_ES, ...prefixed("error.", AGENT_ERROR_CODES_ES) };
