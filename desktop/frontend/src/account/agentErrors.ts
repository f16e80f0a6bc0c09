// Texts for the error codes of the background-agent service, in the agents' own small dictionary.
import type { LocaleCode } from "../i18n/types";

type Pair = readonly [string, string];

const CONFLICT: Pair = ["This task changed on another device. Showing the latest version.", "Esta tarea cambió en otro dispositivo. Te mostramos la versión más reciente."];
const QUEUE: Pair = ["The task queue is busy. Try again.", "La cola de tareas está ocupada. Inténtalo de nuevo."];
const LOCAL: Pair = ["Your computer could not finish this. Try again.", "Tu computadora no pudo completarlo. Inténtalo de nuevo."];

const TEXTS: Record<string, Pair> = {
  too_many_open_tasks: ["Too many tasks in progress", "Hay demasiadas tareas en curso"],
  schedule_limit_reached: ["Recurring task limit reached", "Llegaste al límite de tareas recurrentes"],
  instruction_too_short: ["Describe the task in a few more words", "Describe la tarea con un poco más de detalle"],
  queue_unavailable: QUEUE,
  enqueue_failed: QUEUE,
  request_in_progress: QUEUE,
  timeout: ["It took too long", "Tardó demasiado"],
  state_changed: CONFLICT,
  decision_in_progress: CONFLICT,
  action_in_progress: CONFLICT,
  not_waiting_approval: CONFLICT,
  not_cancellable: CONFLICT,
  task_in_progress: ["Wait for the task to finish before continuing it.", "Espera a que la tarea termine para continuarla."],
  name_required: ["Give this agent a name", "Ponle un nombre a este agente"],
  agent_limit: ["Agent limit reached", "Llegaste al límite de agentes"],
  default_agent: ["This agent stays. Your existing tasks already use it.", "Este agente se queda. Es el que ya usan tus tareas."],
  agent_in_use: ["This agent still has a task in progress.", "Este agente aún tiene una tarea en curso."],
  runtime_unavailable: ["Your computer did not connect in time. Ask again with it turned on.", "Tu computadora no se conectó a tiempo. Pídelo de nuevo con ella encendida."],
  local_error: LOCAL,
  export_failed: LOCAL,
  write_failed: LOCAL,
  open_failed: LOCAL,
  runtime_not_allowed: LOCAL,
  app_missing: ["Install Word or another app that opens .docx files.", "Instala Word u otra app que abra archivos .docx."],
  nothing_to_open: ["This task has no result to open yet.", "Esta tarea aún no tiene un resultado para abrir."],
};
const GENERIC: Pair = ["Something went wrong", "Algo salió mal"];

/** Whether the agents' dictionary has its own text for this code (others get the generic one). */
export function hasAgentErrorText(code: string): boolean {
  return Object.prototype.hasOwnProperty.call(TEXTS, code);
}

export function agentErrorText(code: string | undefined, locale: LocaleCode): string {
  const pair = code !== undefined && Object.prototype.hasOwnProperty.call(TEXTS, code) ? TEXTS[code] : GENERIC;
  return locale === "es" ? pair[1] : pair[0];
}
