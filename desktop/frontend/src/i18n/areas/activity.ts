// The activity view's own words, in both languages: verbs of finished and running steps, counts,
// and the texts of the status line and summaries.

export type ActivityLocale = "en" | "es";

type N = number | string;
type Pair = readonly [done: string, running: string];

export interface ActivityVerbs {
  read: Pair;
  list: Pair;
  find: Pair;
  search: Pair;
  wrote: Pair;
  edited: Pair;
  opened: Pair;
  launched: Pair;
  output: Pair;
  stopped: Pair;
  in: string;
  readMany(n: N): string;
  readingMany(n: N): string;
  andMore(n: N): string;
  lines(a: N, b: N): string;
  matches(n: number): string;
  files(n: number): string;
  entries(n: number): string;
  exit(n: N): string;
  timedOut: string;
  running: string;
  denied: string;
  failed: string;
  summary(n: number, seconds: number): string;
  failedCount(n: number): string;
  actions(n: number): string;
  thinking: string;
  writingAnswer: string;
  waiting: string;
  stop: string;
  stoppedNote: string;
  stoppedReply: string;
  doneIn(x: string): string;
  stoppedAfter(x: string): string;
  failedAfter(x: string): string;
  webSearch: Pair;
  youtube: Pair;
  toolSearch: Pair;
  document: Pair;
  map: Pair;
  social: Pair;
  travel: Pair;
  workingOnTask: string;
}

const secondsSuffix = (seconds: number) => (seconds >= 1 ? ` · ${seconds} s` : "");

export const ACTIVITY_VERBS: Readonly<Record<ActivityLocale, ActivityVerbs>> = {
  en: {
    read: ["Read", "Reading"],
    list: ["Listed", "Listing"],
    find: ["Searched files", "Searching files"],
    search: ["Searched", "Searching"],
    wrote: ["Wrote", "Writing"],
    edited: ["Edited", "Editing"],
    opened: ["Opened", "Opening"],
    launched: ["Launched", "Launching"],
    output: ["Output of", "Reading the output of"],
    stopped: ["Stopped", "Stopping"],
    in: "in",
    readMany: (n) => `Read ${n} items`,
    readingMany: (n) => `Reading ${n} items`,
    andMore: (n) => `and ${n} more`,
    lines: (a, b) => `lines ${a}–${b}`,
    matches: (n) => (n === 1 ? "1 match" : `${n} matches`),
    files: (n) => (n === 1 ? "1 file" : `${n} files`),
    entries: (n) => (n === 1 ? "1 item" : `${n} items`),
    exit: (n) => `exit ${n}`,
    timedOut: "timed out",
    running: "running",
    denied: "not allowed",
    failed: "failed",
    summary: (n, s) => (n === 1 ? "1 action" : `${n} actions`) + secondsSuffix(s),
    failedCount: (n) => (n === 1 ? "1 failed" : `${n} failed`),
    actions: (n) => (n === 1 ? "1 action" : `${n} actions`),
    thinking: "Thinking",
    writingAnswer: "Writing the answer",
    waiting: "Waiting for it to finish",
    stop: "Stop",
    stoppedNote: "stopped",
    stoppedReply: "Stopped.",
    doneIn: (x) => `Done in ${x}`,
    stoppedAfter: (x) => `Stopped after ${x}`,
    failedAfter: (x) => `Failed after ${x}`,
    webSearch: ["Searched the web", "Searching the web"],
    youtube: ["Searched YouTube", "Searching YouTube"],
    toolSearch: ["Looked for the right tool", "Looking for the right tool"],
    document: ["Wrote the document", "Writing the document"],
    map: ["Prepared the map", "Preparing the map"],
    social: ["Drafted the post", "Drafting the post"],
    travel: ["Searched travel options", "Searching travel options"],
    workingOnTask: "Working on the task…",
  },
  es: {
    read: ["Leyó", "Leyendo"],
    list: ["Listó", "Listando"],
    find: ["Buscó archivos", "Buscando archivos"],
    search: ["Buscó", "Buscando"],
    wrote: ["Escribió", "Escribiendo"],
    edited: ["Editó", "Editando"],
    opened: ["Abrió", "Abriendo"],
    launched: ["Inició", "Iniciando"],
    output: ["Salida de", "Leyendo la salida de"],
    stopped: ["Detuvo", "Deteniendo"],
    in: "en",
    readMany: (n) => `Leyó ${n} elementos`,
    readingMany: (n) => `Leyendo ${n} elementos`,
    andMore: (n) => `y ${n} más`,
    lines: (a, b) => `líneas ${a}–${b}`,
    matches: (n) => (n === 1 ? "1 coincidencia" : `${n} coincidencias`),
    files: (n) => (n === 1 ? "1 archivo" : `${n} archivos`),
    entries: (n) => (n === 1 ? "1 elemento" : `${n} elementos`),
    exit: (n) => `código ${n}`,
    timedOut: "tiempo agotado",
    running: "en ejecución",
    denied: "no permitido",
    failed: "falló",
    summary: (n, s) => (n === 1 ? "1 acción" : `${n} acciones`) + secondsSuffix(s),
    failedCount: (n) => (n === 1 ? "1 con error" : `${n} con error`),
    actions: (n) => (n === 1 ? "1 acción" : `${n} acciones`),
    thinking: "Pensando",
    writingAnswer: "Escribiendo la respuesta",
    waiting: "Esperando a que termine",
    stop: "Detener",
    stoppedNote: "detenido",
    stoppedReply: "Detenido.",
    doneIn: (x) => `Listo en ${x}`,
    stoppedAfter: (x) => `Detenido tras ${x}`,
    failedAfter: (x) => `Falló tras ${x}`,
    webSearch: ["Buscó en la web", "Buscando en la web"],
    youtube: ["Buscó en YouTube", "Buscando en YouTube"],
    toolSearch: ["Buscó la herramienta adecuada", "Buscando la herramienta adecuada"],
    document: ["Escribió el documento", "Escribiendo el documento"],
    map: ["Preparó el mapa", "Preparando el mapa"],
    social: ["Redactó la publicación", "Redactando la publicación"],
    travel: ["Buscó opciones de viaje", "Buscando opciones de viaje"],
    workingOnTask: "Trabajando en la tarea…",
  },
};

/** Status texts of Revit tools while they run. */
export const REVIT_STATUS: Readonly<Record<string, readonly [string, string]>> = {
  get_document_info: ["Checking the open project in Revit…", "Revisando el proyecto abierto en Revit…"],
  list_levels: ["Checking levels in Revit…", "Consultando niveles en Revit…"],
  get_levels: ["Checking levels in Revit…", "Consultando niveles en Revit…"],
  get_all_levels: ["Checking levels in Revit…", "Consultando niveles en Revit…"],
  list_families: ["Checking families in Revit…", "Consultando familias en Revit…"],
  get_families: ["Checking families in Revit…", "Consultando familias en Revit…"],
  list_views: ["Checking views in Revit…", "Consultando vistas en Revit…"],
  list_rooms: ["Checking rooms in Revit…", "Consultando habitaciones en Revit…"],
  list_sheets: ["Checking sheets in Revit…", "Consultando planos en Revit…"],
  list_walls: ["Checking walls in Revit…", "Consultando muros en Revit…"],
};

export const CHECKING_REVIT: readonly [string, string] = ["Checking Revit…", "Consultando Revit…"];
export const CHECKING_PREFIX: readonly [string, string] = ["Checking ", "Consultando "];

export function activityLocale(code: string | null | undefined): ActivityLocale {
  return typeof code === "string" && code.toLowerCase().startsWith("es") ? "es" : "en";
}
