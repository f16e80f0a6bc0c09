import { describe, expect, it } from "vitest";
import type { ClientAction } from "../service/chatTypes";
import {
  actionItem,
  actionStatusText,
  activitySummary,
  agentStepItem,
  errorOutcome,
  formatElapsed,
  groupActivityRows,
  panelItem,
  resultOutcome,
  settleRunning,
  statusLineFor,
  turnSummary,
  type ActivityEntry,
  type ActivityRow,
  type ActivityLocale,
} from "./activity";
import { USER_DENIED } from "./permissionPrompt";

const act = (id: string, tool: string, args: Record<string, unknown> = {}, extra: Partial<ClientAction> = {}): ClientAction => ({
  type: "client_action_required",
  action_id: id,
  tool,
  args,
  ...extra,
});

/** An item as the turn keeps it once its outcome landed. */
function ended(action: ClientAction, locale: ActivityLocale, outcome: Partial<ActivityEntry>, at = 1_000): ActivityEntry {
  return { ...actionItem(action, locale, at), endedAt: at + 100, status: "done", ...outcome };
}

const reads = (locale: ActivityLocale, running: string | null = null) =>
  ["a", "b", "c", "d", "e"].map((n, i) => {
    const item = actionItem(act(`r${i}`, "read_local_file", { path: `/home/u/proj/src/${n}.py` }), locale, 1_000 + i);
    return n === running ? item : { ...item, status: "done" as const, endedAt: 2_000 + i };
  });

describe("item labels", () => {
  it.each<[string, ClientAction, string, string, string, string[]]>([
    [
      "read with a line range",
      act("1", "read_local_file", { path: "C:\\Users\\ana\\proj\\src\\main.py", offset: 10, limit: "20" }),
      "Read …/src/main.py (lines 10–29)",
      "Leyendo …/src/main.py (líneas 10–29)",
      "read",
      ["main.py"],
    ],
    ["read of a short path", act("1", "read_local_file", { path: "src/a.py", offset: "x", limit: 5 }), "Read src/a.py", "Leyendo src/a.py", "read", ["a.py"]],
    ["list", act("1", "list_directory", { path: "/home/u/proj" }), "Listed …/u/proj", "Listando …/u/proj", "read", ["proj"]],
    [
      "find",
      act("1", "find_files", { pattern: "**/*.uasset", root: "/home/u/proj" }),
      "Searched files **/*.uasset in …/u/proj",
      "Buscando archivos **/*.uasset en …/u/proj",
      "read",
      ["**/*.uasset"],
    ],
    ["search", act("1", "search_text", { query: "TODO", root: "proj" }), 'Searched "TODO" in proj', 'Buscando "TODO" en proj', "read", ['"TODO"']],
    ["write", act("1", "write_local_file", { path: "/p/a/b.txt", content: "x" }), "Wrote …/a/b.txt", "Escribiendo …/a/b.txt", "change", ["b.txt"]],
    ["edit", act("1", "edit_local_file", { path: "b.txt" }), "Edited b.txt", "Editando b.txt", "change", ["b.txt"]],
    [
      "shell command, literal",
      act("1", "run_shell", { command: "npm   test\n --watch=false" }),
      "npm test --watch=false",
      "npm test --watch=false",
      "command",
      [],
    ],
    ["output of a job", act("1", "shell_output", { handle: "bg2" }), "Output of bg2", "Leyendo la salida de bg2", "read", ["bg2"]],
    ["stop a job", act("1", "shell_stop", { handle: "bg2" }), "Stopped bg2", "Deteniendo bg2", "other", []],
    [
      "open a URL by its host",
      act("1", "open_url", { url: "https://docs.example.org/a?b" }),
      "Opened docs.example.org",
      "Abriendo docs.example.org",
      "other",
      [],
    ],
    ["open a path", act("1", "open_path", { path: "/a/b/c.png" }), "Opened …/b/c.png", "Abriendo …/b/c.png", "other", []],
    ["launch", act("1", "launch_app", { name: "blender" }), "Launched blender", "Iniciando blender", "other", []],
    ["other tool with a hint", act("1", "make_thing", { title: "Plaza" }), "make thing · Plaza", "make thing · Plaza", "other", []],
  ])("%s", (_name, action, en, esRunning, kind, targets) => {
    const e = actionItem(action, "en");
    expect(e.label).toBe(en);
    expect(e.kind).toBe(kind);
    expect(e.targets).toEqual(targets);
    expect(e.status).toBe("running");
    expect(actionItem(action, "es").progressLabel).toBe(esRunning);
  });

  it.each<[string, ClientAction, string, string, string[]]>([
    [
      "the server id is removed from the tool, any separator in it matching",
      act("1", "mcp_call", { server_id: "unreal-editor", tool: "Unreal_Editor__get_actors", arguments: { name: "Lamp" } }),
      "unreal editor · get actors · Lamp",
      "read",
      ["Lamp"],
    ],
    ["a Revit tool names its target", act("1", "mcp__revit__list_levels"), "revit · levels", "read", ["levels"]],
    ["a write tool is other", act("1", "mcp__blender__set_material", { object: "Cube" }), "blender · set material · Cube", "other", ["Cube"]],
    ["a name ending in info reads", act("1", "mcp__houdini__scene_info"), "houdini · scene info", "read", ["scene info"]],
  ])("MCP: %s", (_name, action, label, kind, targets) => {
    const e = actionItem(action, "en");
    expect([e.label, e.kind, e.targets]).toEqual([label, kind, targets]);
  });

  it("a recipe of several steps is one read item counting them; one step is that step", () => {
    const many = actionItem(
      act(
        "1",
        "mcp_call",
        {},
        {
          recipe: {
            id: "loop_reads",
            steps: [
              { tool: "read_local_file", args: { path: "a.py" } },
              { tool: "list_directory", args: { path: "src" } },
            ],
          },
        },
      ),
      "es",
    );
    expect([many.label, many.progressLabel, many.kind, many.count, many.targets]).toEqual([
      "Leyó 2 elementos",
      "Leyendo 2 elementos",
      "read",
      2,
      ["a.py", "src"],
    ]);
    const one = actionItem(act("1", "mcp_call", {}, { recipe: { id: "loop_chain", steps: [{ tool: "write_local_file", args: { path: "a.py" } }] } }), "en");
    expect([one.label, one.kind, one.count]).toEqual(["Wrote a.py", "change", 1]);
  });

  it("agent steps: search pairs with their hint, others as tools; ids from the step or its position", () => {
    const web = agentStepItem({ tool: "web_search", args: { query: "brutalist stations" }, ok: true, phase: "start", id: "s1" }, "es", 0, 5);
    expect([web.id, web.progressLabel, web.status, web.targets]).toEqual([
      "backend-s1",
      "Buscando en la web · brutalist stations",
      "running",
      ["brutalist stations"],
    ]);
    const failed = agentStepItem({ tool: "fetch_page", args: { url: "https://x.test" }, ok: false, note: "HTTP 500\nupstream" }, "en", 3, 9);
    expect([failed.id, failed.label, failed.status, failed.note, failed.sub]).toEqual([
      "backend-3-9",
      "fetch page · https://x.test",
      "failed",
      "failed",
      "HTTP 500 upstream",
    ]);
    expect(panelItem("travel", "Lisbon in May", "en").label).toBe("Searched travel options · Lisbon in May");
    expect(panelItem("map", "", "es")).toMatchObject({ id: "panel-map", progressLabel: "Preparando el mapa", kind: "other" });
  });
});

describe("outcomes", () => {
  it.each<[string, ClientAction, unknown, Partial<ActivityEntry>]>([
    [
      "run_shell exiting 0 with stderr is done, sub from stdout",
      act("1", "run_shell", { command: "make" }),
      { stdout: "building\nok\n\n", stderr: "warning: x\n", exit_code: 0 },
      { status: "done", sub: "ok", failed: 0, detail: "building\nok\n\n\nwarning: x" },
    ],
    [
      "a non-zero exit fails with the exit and the stderr line",
      act("1", "run_command", { command: "make" }),
      { stdout: "a", stderr: "boom\n", exit_code: 2 },
      { status: "failed", note: "exit 2", sub: "boom", failed: 1 },
    ],
    [
      "a time-out fails",
      act("1", "run_shell", { command: "sleep" }),
      { stdout: "", stderr: "", exit_code: 0, timed_out: true },
      { status: "failed", note: "timed out" },
    ],
    [
      "a running job is done, noted running",
      act("1", "shell_start", { command: "serve" }),
      { handle: "bg1", running: true, stdout: "listening" },
      { status: "done", note: "running", detail: "listening" },
    ],
    [
      "an ended job with an error exit fails",
      act("1", "shell_output", { handle: "bg1" }),
      { running: false, exit_code: 1 },
      { status: "failed", note: "exit 1" },
    ],
    [
      "search counts matches",
      act("1", "search_text", { query: "x" }),
      {
        matches: [
          { path: "/a/b/c/d.ts", line: 4, text: "  x = 1" },
          { path: "e.ts", line: 9, text: "x" },
        ],
      },
      { note: "2 matches", detail: "…/c/d.ts:4  x = 1\ne.ts:9  x" },
    ],
    ["find counts files", act("1", "find_files", { pattern: "*" }), { files: [{ path: "/a/b/c.ts" }] }, { note: "1 file", detail: "…/b/c.ts" }],
    [
      "a listing sorts folders first",
      act("1", "list_directory", { path: "." }),
      [{ name: "z.txt" }, { name: "src", is_dir: true }, { name: "a.txt" }],
      { note: "3 items", detail: "src/\na.txt\nz.txt" },
    ],
    ["a read notes its lines", act("1", "read_local_file", { path: "a" }), { start_line: 1, end_line: 40 }, { note: "lines 1–40" }],
    [
      "an edit of three lines into four",
      act("1", "edit_local_file", { old_text: "a\nb\nc", new_text: "a\nb2\nc\nd" }),
      { replacements: 1 },
      { note: "+4 −3", detail: "- a\n- b\n- c\n+ a\n+ b2\n+ c\n+ d" },
    ],
  ])("%s", (_name, action, result, expected) => {
    expect(resultOutcome(action, result, "en")).toMatchObject(expected);
  });

  it("a long listing ends with the rest counted", () => {
    const entries = Array.from({ length: 33 }, (_, i) => ({ name: `f${String(i).padStart(2, "0")}` }));
    const detail = resultOutcome(act("1", "list_directory"), entries, "es").detail!.split("\n");
    expect([detail.length, detail[30]]).toEqual([31, "… (y 3 más)"]);
  });

  it("recipes: every step failed is failed; one failed step is done with the count", () => {
    const recipe = act(
      "1",
      "mcp_call",
      {},
      {
        recipe: {
          id: "r",
          steps: [
            { tool: "write_local_file", args: { path: "a" } },
            { tool: "write_local_file", args: { path: "b" } },
          ],
        },
      },
    );
    const allFailed = resultOutcome(
      recipe,
      {
        steps: [
          { tool: "write_local_file", args: { path: "a" }, error: "denied" },
          { tool: "write_local_file", args: { path: "b" }, error: "x" },
        ],
      },
      "en",
    );
    expect(allFailed).toMatchObject({ status: "failed", failed: 2, note: "2 failed" });
    const oneFailed = resultOutcome(
      recipe,
      {
        steps: [
          { tool: "write_local_file", args: { path: "a" }, result: {} },
          { tool: "write_local_file", args: { path: "b" }, error: "disk full" },
        ],
      },
      "es",
    );
    expect(oneFailed).toMatchObject({ status: "done", failed: 1, note: "1 con error", detail: "✓ Escribió a\n✗ Escribió b — disk full" });
  });

  it.each<[string, unknown, ActivityLocale, Partial<ActivityEntry>]>([
    ["a refusal is not allowed", USER_DENIED, "en", { status: "failed", note: "not allowed" }],
    ["a refusal in Spanish", new Error("user denied"), "es", { status: "failed", note: "no permitido" }],
    [
      "other errors carry their last line",
      new Error("spawn failed\nENOENT: no such file"),
      "en",
      { status: "failed", note: "failed", sub: "ENOENT: no such file" },
    ],
  ])("errors: %s", (_name, error, locale, expected) => {
    const o = errorOutcome(error, locale);
    expect(o).toMatchObject(expected);
    expect(o.detail).toBeUndefined();
  });

  it("a long error keeps its tail as detail", () => {
    const o = errorOutcome(`${"x".repeat(700)}\nlast`, "en");
    expect(o.detail).toBe(`…${"x".repeat(595)}\nlast`);
  });
});

describe("rows, status line and summaries", () => {
  it.each<[ActivityLocale, string, string]>([
    ["en", "Read 5 items", "Reading 5 items… (c.py, d.py, e.py and 2 more)"],
    ["es", "Leyó 5 elementos", "Leyendo 5 elementos… (c.py, d.py, e.py y 2 más)"],
  ])("five reads are one row (%s)", (locale, done, running) => {
    expect(groupActivityRows(reads(locale), locale).map((r) => [r.id, r.text, r.status])).toEqual([["group-r0", done, "done"]]);
    const live = groupActivityRows(reads(locale, "c"), locale);
    expect(live.map((r) => [r.text, r.status, r.endedAt])).toEqual([[running, "running", undefined]]);
    expect(statusLineFor(reads(locale, "c"), locale, { phase: "thinking", now: 9_000 })).toBe(running);
  });

  it("a write between reads splits them into three rows; a single running row gets its ellipsis", () => {
    const items = [
      ended(act("a", "read_local_file", { path: "a.py" }), "en", {}),
      actionItem(act("w", "write_local_file", { path: "b.py" }), "en", 1_200),
      ended(act("c", "read_local_file", { path: "c.py" }), "en", {}),
    ];
    expect(groupActivityRows(items, "en").map((r) => r.text)).toEqual(["Read a.py", "Writing b.py…", "Read c.py"]);
  });

  it("a group of failed reads is failed; with some failed it is done and counts them", () => {
    const fail = (id: string) => ended(act(id, "read_local_file", { path: `${id}.py` }), "en", { status: "failed", failed: 1, note: "failed" });
    const ok = (id: string) => ended(act(id, "read_local_file", { path: `${id}.py` }), "en", {});
    expect(groupActivityRows([fail("a"), fail("b")], "en")[0]).toMatchObject({ status: "failed" });
    const mixed = groupActivityRows([ok("a"), fail("b")], "en")[0];
    expect(mixed).toMatchObject({ status: "done", note: "1 failed", detail: "✓ Read a.py\n✗ Read b.py — failed" });
  });

  it("the rows of the running views are the panel's rows without the lines of a group", () => {
    const fail = ended(act("b", "read_local_file", { path: "b.py" }), "en", { status: "failed", failed: 1, note: "failed" });
    const items = [
      ended(act("a", "read_local_file", { path: "a.py" }), "en", {}),
      fail,
      actionItem(act("w", "write_local_file", { path: "w.py" }), "en", 1_200),
      ended(act("e", "run_shell", { command: "make" }), "en", { status: "failed", note: "exit 2", detail: "boom" }),
      ...reads("en", "c"),
    ];
    const full = groupActivityRows(items, "en");
    const live = groupActivityRows(items, "en", { detail: false });
    const grouped = (r: ActivityRow) => r.id.startsWith("group-");
    expect(full.filter(grouped).map((r) => r.detail)).toEqual(["✓ Read a.py\n✗ Read b.py — failed", expect.stringContaining("● Read …/src/c.py")]);
    expect(live).toEqual(full.map((r) => (grouped(r) ? (({ detail: _, ...rest }) => rest)(r) : r)));
  });

  it.each<[string, ActivityEntry[], "waiting" | "writing" | "thinking", number, string | null]>([
    ["nothing yet", [], "thinking", 0, null],
    ["a running command with its dollar", [actionItem(act("s", "run_shell", { command: "ls" }), "en", 0)], "writing", 0, "$ ls"],
    ["writing the answer", [ended(act("a", "write_local_file", { path: "a" }), "en", {}, 0)], "writing", 100, "Writing the answer…"],
    ["waiting for a poll", [], "waiting", 100, "Waiting for it to finish…"],
    ["the last row with its note", [ended(act("e", "edit_local_file", { path: "a" }), "en", { note: "+1 −1" }, 0)], "thinking", 1_699, "Edited a · +1 −1"],
    ["thinking once 1,600 ms passed since it ended", [ended(act("e", "edit_local_file", { path: "a" }), "en", {}, 0)], "thinking", 1_700, "Thinking…"],
    [
      "a failed row shows its sub",
      [ended(act("e", "run_shell", { command: "make" }), "en", { status: "failed", note: "exit 2", sub: "boom" }, 0)],
      "thinking",
      200,
      "✗ make · boom",
    ],
  ])("status line: %s", (_name, items, phase, now, expected) => {
    expect(statusLineFor(items, "en", { phase, now })).toBe(expected);
  });

  it.each<[number, string]>([
    [0, "0 s"],
    [59_999, "59 s"],
    [65_000, "1 min 05 s"],
    [3_600_000, "60 min 00 s"],
  ])("formatElapsed(%i) = %s", (ms, text) => {
    expect(formatElapsed(ms)).toBe(text);
  });

  it("a stopped turn fails its running rows and sums up without a failed count", () => {
    const items = [
      ended(act("a", "write_local_file", { path: "a" }), "en", {}, 0),
      actionItem(act("b", "run_shell", { command: "make" }), "en", 10),
      actionItem(act("c", "edit_local_file", { path: "c" }), "en", 20),
    ];
    const settled = settleRunning(items, true, 65_000, "en");
    expect(settled.map((i) => [i.status, i.note, i.endedAt])).toEqual([
      ["done", undefined, 100],
      ["failed", "stopped", 65_000],
      ["failed", "stopped", 65_000],
    ]);
    expect(turnSummary(settled, "en", { startedAt: 0, endedAt: 65_000, stopped: true })).toBe("Stopped after 1 min 05 s · 3 actions");
    expect(turnSummary(settled, "es", { startedAt: 0, endedAt: 14_000, stopped: false })).toBe("Listo en 14 s · 3 acciones · 2 con error");
    expect(turnSummary(settled, "en", { startedAt: 0, endedAt: 2_000, stopped: false, failed: true })).toBe("Failed after 2 s · 3 actions · 2 failed");
    expect(turnSummary([], "es", { startedAt: 0, endedAt: 400, stopped: false, failed: true })).toBe("Falló tras 0 s");
    expect(settleRunning(items, false, 500, "es").map((i) => i.status)).toEqual(["done", "done", "done"]);
    expect(settleRunning(items, true, 1, "es")[1].note).toBe("detenido");
    expect(activitySummary(settled, "en")).toBe("3 actions · 65 s · 2 failed");
  });

  it.each<[ClientAction, string, string]>([
    [act("1", "read_local_file"), "Reading local file…", "Leyendo archivo local…"],
    [act("1", "search_text"), "Listing folder…", "Listando carpeta…"],
    [act("1", "open_url"), "Opening link…", "Abriendo enlace…"],
    [act("1", "run_shell"), "Running action on your PC…", "Ejecutando acción en tu PC…"],
    [act("1", "mcp_call", { server_id: "revit-bridge", tool: "list_walls" }), "Checking walls in Revit…", "Consultando muros en Revit…"],
    [act("1", "mcp_call", { server_id: "revit-bridge", tool: "make_wall" }), "Checking Revit…", "Consultando Revit…"],
    [act("1", "mcp_call", { server_id: "blender" }), "Checking the connected app…", "Consultando la app conectada…"],
    [act("1", "mcp_call", { server_id: "blender", tool: "x" }), "Checking blender…", "Consultando blender…"],
    [
      act("1", "mcp_call", { server_id: "revit" }, { recipe: { id: "revit_doc_and_levels", steps: [] } }),
      "Reading document and levels from Revit…",
      "Leyendo documento y niveles en Revit…",
    ],
    [
      act("1", "mcp_call", { server_id: "revit" }, { recipe: { id: "x", read_only: true, steps: [{ tool: "a" }, { tool: "b" }] } }),
      "Read from Revit in 2 steps (read only)…",
      "Leer desde Revit en 2 pasos (solo lectura)…",
    ],
  ])("status text of %o", (action, en, es) => {
    expect([actionStatusText(action, "en"), actionStatusText(action, "es")]).toEqual([en, es]);
  });
});
