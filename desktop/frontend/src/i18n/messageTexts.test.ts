import { describe, expect, it } from "vitest";
import { LOCALES } from "./locale";
import fixture from "./messageTexts.fixture.json";
import keyList from "./stringKeys.fixture.json";
import type { LocaleStrings } from "./types";

const { en, es } = LOCALES;
type Fn = (...args: unknown[]) => string;
const kindOf = (v: unknown) => (Array.isArray(v) ? "list" : typeof v);

describe("both tables", () => {
  it("hold the same 731 keys with the same kind of entry and argument count", () => {
    expect(Object.keys(en).sort()).toEqual(Object.keys(es).sort());
    expect(Object.keys(en)).toHaveLength(731);
    for (const key of Object.keys(en) as (keyof LocaleStrings)[]) {
      expect([key, kindOf(es[key])]).toEqual([key, kindOf(en[key])]);
      if (typeof en[key] === "function") {
        expect([key, (es[key] as Fn).length]).toEqual([key, (en[key] as Fn).length]);
      }
    }
  });

  it("are the shared key list, the meta entries and only the screen's own texts the list has no key for", () => {
    const meta = ["code", "stt", "ttsVoiceId", "greeting"];
    // Texts of this screen with no shared key of the same meaning; every other text uses its shared key.
    const own = [
      "chatStopped",
      "composerSend",
      "composerStop",
      "modeChipTrip",
      "permissionEditFile",
      "permissionOpenPath",
      "permissionWriteFile",
      "previewCardDesignReady",
      "previewCardEditInCanva",
      "previewCardGenericTitle",
      "previewCardOpen",
      "signingIn",
      "tokenFormLead",
      "tokenFormTitle",
      "windowMaximize",
      "windowRestore",
      "transcriptionErrTooLong",
      "dictationNoMicrophone",
      "updatePromptAdminPassword",
      "updateFailAuthorisation",
      "updateFailSignature",
      "updateFailPackageManager",
      "updateFailDownload",
      "toastClose",
    ];
    expect(keyList.shared).toHaveLength(703);
    expect(Object.keys(en).sort()).toEqual([...meta, ...keyList.shared, ...own].sort());
  });

  it("leave no text empty except ttsVoiceId, and every function gives a text", () => {
    for (const table of [en, es]) {
      for (const [key, value] of Object.entries(table)) {
        if (key === "ttsVoiceId") {
          expect(value).toBe("");
        } else if (typeof value === "string") {
          expect([key, value.trim().length > 0]).toEqual([key, true]);
        } else if (typeof value === "function" && key !== "loginError") {
          const args = Array.from({ length: (value as Fn).length }, (_, i) => i + 2);
          const text = (value as Fn)(...args);
          expect([key, typeof text, text.length > 0]).toEqual([key, "string", true]);
        }
      }
    }
  });

  it("have the lists at three and seven items and no sign-in error text for an unknown code", () => {
    for (const table of [en, es]) {
      expect(table.projectsIntroPoints).toHaveLength(3);
      expect(table.updateReleaseNotes).toHaveLength(7);
      expect(table.loginError("something_else")).toBe("");
      expect(table.loginError("toString")).toBe("");
    }
  });

  it("carry the meta entries", () => {
    expect([en.code, en.stt, es.code, es.stt]).toEqual(["en", "en-US", "es", "es-ES"]);
    expect(en.greeting).toBe("Hi, I am Norwenthal. How can I help?");
    expect(es.greeting).toBe("Hola, soy Norwenthal. ¿En qué te ayudo?");
    expect(en.assistantMemoryCount).toBe("{{count}} / {{limit}} memories");
    expect(es.assistantMemoryCount).toBe("{{count}} / {{limit}} memorias");
    expect([en.accountLanguageEn, en.accountLanguageEs, es.accountLanguageEn, es.accountLanguageEs]).toEqual(["English", "Español", "English", "Español"]);
  });
});

describe("the given message texts", () => {
  it("match every plain text exactly in both languages", () => {
    const texts = fixture.texts as unknown as Record<string, [string, string]>;
    expect(Object.keys(texts).length).toBeGreaterThan(150);
    for (const [key, [english, spanish]] of Object.entries(texts)) {
      expect([key, en[key as keyof LocaleStrings]]).toEqual([key, english]);
      expect([key, es[key as keyof LocaleStrings]]).toEqual([key, spanish]);
    }
  });

  it("match the sign-in error texts and the two lists", () => {
    for (const [code, [english, spanish]] of Object.entries(fixture.loginError as unknown as Record<string, [string, string]>)) {
      expect(en.loginError(code)).toBe(english);
      expect(es.loginError(code)).toBe(spanish);
    }
    expect(en.projectsIntroPoints).toEqual(fixture.projectsIntroPoints.en);
    expect(es.projectsIntroPoints).toEqual(fixture.projectsIntroPoints.es);
    expect(en.updateReleaseNotes).toEqual(fixture.updateReleaseNotes.en);
    expect(es.updateReleaseNotes).toEqual(fixture.updateReleaseNotes.es);
  });

  const cases: [keyof LocaleStrings, unknown[], string, string][] = [
    ["slashUnknown", ["foo"], "Unknown command: /foo. Type /help to see them all.", "Comando desconocido: /foo. Escribe /help para verlos todos."],
    ["slashModelSet", ["gemmox"], "Model: gemmox", "Modelo: gemmox"],
    ["slashEffortSet", ["high"], "Effort: high", "Esfuerzo: high"],
    ["slashContextSet", ["200k"], "Context: 200k", "Contexto: 200k"],
    [
      "listDirSummary",
      [1, 1],
      "I found 1 folder and 1 file. I have placed the detailed list in the chat.",
      "He encontrado 1 carpeta y 1 archivo. Te he dejado la lista detallada en el chat.",
    ],
    [
      "listDirSummary",
      [0, 2],
      "I found 0 folders and 2 files. I have placed the detailed list in the chat.",
      "He encontrado 0 carpetas y 2 archivos. Te he dejado la lista detallada en el chat.",
    ],
    ["planStepLabel", [2, 5], "Step 2 of 5…", "Paso 2 de 5…"],
    ["permissionRemember", ["Blender"], "Always allow for Blender", "Permitir siempre en Blender"],
    ["permissionReadFile", ["C:\\a.txt"], "Read a file on your PC (C:\\a.txt).", "Leer un archivo en tu equipo (C:\\a.txt)."],
    ["permissionReadFile", [""], "Read a file on your PC.", "Leer un archivo en tu equipo."],
    ["permissionWriteFile", ["/w/a.txt"], "Write a file on your PC (/w/a.txt).", "Escribir un archivo en tu equipo (/w/a.txt)."],
    ["permissionWriteFile", [], "Write a file on your PC.", "Escribir un archivo en tu equipo."],
    ["permissionEditFile", ["/w/a.txt"], "Edit a file on your PC (/w/a.txt).", "Editar un archivo en tu equipo (/w/a.txt)."],
    ["permissionEditFile", [""], "Edit a file on your PC.", "Editar un archivo en tu equipo."],
    ["permissionOpenPath", ["/w/a.txt", "/bin/sh"], "Open /w/a.txt with the program /bin/sh.", "Abrir /w/a.txt con el programa /bin/sh."],
    ["permissionOpenPath", ["", "/bin/sh"], "Open a file with the program /bin/sh.", "Abrir un archivo con el programa /bin/sh."],
    ["permissionOpenPath", ["/w/a.txt", ""], "Open /w/a.txt.", "Abrir /w/a.txt."],
    ["permissionOpenPath", [], "Open a file on your PC.", "Abrir un archivo en tu equipo."],
    ["permissionListDir", ["/tmp"], "List the contents of a folder (/tmp).", "Listar el contenido de una carpeta (/tmp)."],
    ["permissionListDir", [], "List the contents of a folder on your PC.", "Listar el contenido de una carpeta en tu equipo."],
    ["permissionOpenUrl", ["example.com"], "Open a link (example.com).", "Abrir un enlace (example.com)."],
    ["permissionOpenUrl", [], "Open a link in your browser.", "Abrir un enlace en el navegador."],
    ["permissionLaunchApp", ["Blender"], "Open Blender.", "Abrir Blender."],
    ["permissionLaunchApp", [""], "Open an application on your PC.", "Abrir una aplicación en tu equipo."],
    ["permissionMcpRead", ["Revit", "levels"], "View levels in Revit.", "Consultar levels en Revit."],
    ["permissionMcpRead", ["Revit"], "View information in Revit.", "Consultar información en Revit."],
    ["permissionMcpWrite", ["Revit", "walls"], "Modify walls in Revit.", "Modificar walls en Revit."],
    ["permissionMcpWrite", ["Revit", ""], "Modify Revit.", "Modificar Revit."],
    ["permissionMcpGeneric", ["Houdini"], "Use Houdini.", "Usar Houdini."],
    ["permissionMcpRecipeRead", ["Revit", 1], "Read from Revit in 1 step (read only).", "Leer desde Revit en 1 paso (solo lectura)."],
    ["permissionMcpRecipeRead", ["Revit", 2], "Read from Revit in 2 steps (read only).", "Leer desde Revit en 2 pasos (solo lectura)."],
    ["statusReadingMcp", ["Revit", "get_levels"], "Checking Revit…", "Consultando Revit…"],
    ["statusRecipeStep", [1, 3], "Step 1/3 in Revit…", "Paso 1/3 en Revit…"],
    ["removeFileAria", ["a.png"], "Remove a.png", "Eliminar a.png"],
    ["videoUploading", [40], "Uploading 40%", "Subiendo 40%"],
    ["videoTranscribingPct", [7], "Transcribing 7%", "Transcribiendo 7%"],
    ["videoReady", ["1:02"], "Ready · 1:02", "Listo · 1:02"],
    ["videoReady", [], "Ready", "Listo"],
    ["videoFailed", ["x"], "Failed: x", "Error: x"],
    ["videoMaxReached", [3], "You can attach up to 3 videos per conversation.", "Puedes adjuntar hasta 3 videos por conversación."],
    ["videoErrTooLarge", ["500 MB"], "Video is too large (max 500 MB)", "El video es demasiado grande (máx. 500 MB)"],
    ["videoErrTooLarge", [], "Video is too large", "El video es demasiado grande"],
    ["videoErrTooLong", ["10 min"], "Video is too long (max 10 min)", "El video es demasiado largo (máx. 10 min)"],
    ["videoErrTooLong", [""], "Video is too long", "El video es demasiado largo"],
    ["transcriptionUploading", [12], "Uploading audio… 12%", "Subiendo audio… 12%"],
    ["transcriptionReady", ["0:45"], "Ready 0:45", "Listo 0:45"],
    ["transcriptionReady", [], "Ready", "Listo"],
    ["transcriptionFailed", ["x"], "Failed: x", "Falló: x"],
    ["welcomeHero", ["Ana"], "Hi, Ana!", "¡Hola, Ana!"],
    ["welcomeHero", ["there"], "Hi!", "¡Hola!"],
    ["welcomeHero", [""], "Hi!", "¡Hola!"],
    ["agentQuestionsTab", [2], "Question 2", "Pregunta 2"],
    ["modeChipRemove", ["Web"], "Turn off Web", "Quitar Web"],
    ["backgroundTurnDone", ["Plan"], "Done: finished in “Plan”", "Listo: terminé en «Plan»"],
    ["backgroundTurnDone", [], "Done: finished the task in the other chat", "Listo: terminé la tarea del otro chat"],
    ["projectShow", ["City"], "Show project “City”", "Ver proyecto «City»"],
    ["projectFileTruncated", [200, 950], "Showing 200 of 950 lines.", "Se muestran 200 de 950 líneas."],
    ["projectExitCode", [0], "Success", "Éxito"],
    ["projectExitCode", [1], "Failed · exit 1", "Falló · salida 1"],
    ["projectOpened", ["City"], "Working in “City”. Ask Agent for what you need.", "Trabajando en «City». Pídele al Agent lo que necesites."],
    ["composerPlaceholderProject", ["City"], "Ask for changes in “City”…", "Pide cambios en «City»…"],
    [
      "toolRoundLimit",
      [24],
      "Reached the limit of 24 local actions for this message. Press Continue or simplify the request.",
      "Se alcanzó el límite de 24 acciones locales en este mensaje. Pulsa Continuar o simplifica la petición.",
    ],
    ["socialPanelCaptionLabel", ["X"], "Caption · X", "Texto · X"],
    ["socialPanelCharCount", [12, 280], "12 / 280", "12 / 280"],
    ["socialPanelMediaQualityBadge", [1080, 1350, "2.4"], "1080×1350 · 2.4 MB · original", "1080×1350 · 2.4 MB · original"],
    [
      "socialPanelDraftsTtlHint",
      [30],
      "Unused drafts and their images are deleted after 30 days.",
      "Los borradores sin uso y sus imágenes se eliminan a los 30 días.",
    ],
    ["socialPanelConnect", ["LinkedIn"], "Connect LinkedIn", "Conectar LinkedIn"],
    ["socialPanelConnectSuccess", ["LinkedIn"], "LinkedIn account connected", "Cuenta de LinkedIn conectada"],
    ["socialPanelConnectFailed", ["LinkedIn"], "Could not connect LinkedIn", "No se pudo conectar LinkedIn"],
    ["socialPanelDisconnectSuccess", ["LinkedIn"], "LinkedIn disconnected", "LinkedIn desconectada"],
    ["socialPanelDisconnectFailed", ["LinkedIn"], "Could not disconnect LinkedIn", "No se pudo desconectar LinkedIn"],
    ["travelStopsCount", [0], "0 stop(s)", "0 escala(s)"],
    ["travelStopsCount", [1], "1 stop(s)", "1 escala(s)"],
    ["travelStopsCount", [2], "2 stop(s)", "2 escala(s)"],
    ["travelTypicalRange", ["€80", "€120"], "Typical: €80 to median €120", "Habitual: €80 a mediana €120"],
    ["travelOperatedBy", ["Iberia"], "Operated by Iberia", "Operado por Iberia"],
    ["travelFareOptionsCount", [3], "3 fare options", "3 opciones de tarifa"],
    ["travelSummaryHold", [24], "Hold space for 24 hours", "Espacio reservado por 24 horas"],
    ["travelSummaryCarryOn", [1], "Includes 1× carry-on bags", "Incluye 1× equipaje de mano"],
    ["travelSummaryChecked", [2], "Includes 2× checked bags", "Incluye 2× maletas documentadas"],
    ["travelSummaryCo2", [95], "95kg CO2", "95kg CO2"],
    ["travelBookExpiresOn", ["May 3"], "This offer will expire on May 3", "Esta oferta vence el May 3"],
    ["travelBookHoldHint", [48], "Hold this fare and pay within 48 hours", "Retén esta tarifa y paga en 48 horas"],
    ["travelBookBagsIncluded", [1], "1 cabin bag(s) included", "1 equipaje(s) de cabina incluido(s)"],
    ["travelBookBagsIncluded", [0], "0 cabin bag(s) included", "0 equipaje(s) de cabina incluido(s)"],
    ["travelBookStops", [1], "1 stop(s)", "1 escala(s)"],
    ["travelBookDepartFrom", ["MAD"], "Depart from MAD", "Salida de MAD"],
    ["travelBookArriveAt", ["JFK"], "Arrive at JFK", "Llegada a JFK"],
    [
      "travelBookPriceChangedHint",
      ["€100", "€110"],
      "Was €100 — now €110. You can continue with the new total or search again.",
      "Era €100 — ahora €110. Puedes continuar con el nuevo total o buscar de nuevo.",
    ],
    ["updateFailPackageManager", [100], "The package manager (apt-get) stopped with status 100.", "El gestor de paquetes (apt-get) terminó con el estado 100."],
    ["mapRouteMinutes", [5], "5 min", "5 min"],
    ["mapRouteHours", [2], "2 h", "2 h"],
    ["mapRouteHoursMinutes", [1, 5], "1 h 5 min", "1 h 5 min"],
    ["mapRouteMeters", [300], "300 m", "300 m"],
    ["mapRouteKilometers", ["1.2"], "1.2 km", "1.2 km"],
    ["mapRouteArrive", ["10:30"], "Arrive 10:30", "Llegada 10:30"],
    ["mapRouteLeaveBy", ["10:00"], "Leave by 10:00", "Sal a las 10:00"],
    ["mapRouteAltLonger", [4, "Main St"], "The other route is 4 min longer via Main St", "La otra ruta tarda 4 min más por Main St"],
    ["mapRouteAltLonger", [4], "The other route is 4 min longer", "La otra ruta tarda 4 min más"],
    ["mapRouteAltShorter", [3, "Gran Vía"], "The other route is 3 min shorter via Gran Vía", "La otra ruta tarda 3 min menos por Gran Vía"],
    ["mapRouteAltShorter", [3, ""], "The other route is 3 min shorter", "La otra ruta tarda 3 min menos"],
    ["mapRouteAltSimilar", ["Gran Vía"], "Similar time, via Gran Vía", "Tiempo parecido, por Gran Vía"],
    ["mapRouteAltSimilar", [], "Similar time", "Tiempo parecido"],
  ];

  it.each(cases)("%s(%j)", (key, args, english, spanish) => {
    expect((en[key] as Fn)(...args)).toBe(english);
    expect((es[key] as Fn)(...args)).toBe(spanish);
  });

  it("cover every text function of both tables", () => {
    const covered = new Set(cases.map(([key]) => key));
    const functions = Object.keys(en).filter((k) => typeof en[k as keyof LocaleStrings] === "function" && k !== "loginError");
    expect(functions.filter((k) => !covered.has(k as keyof LocaleStrings))).toEqual([]);
  });
});
