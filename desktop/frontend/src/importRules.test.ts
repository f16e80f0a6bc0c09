// Which folder of the page may import which, as an allow-list: each top folder of src/ names the folders
// it may import, as the back end's include_rules.cmake names its includes. The floors, bottom up: the
// texts (i18n/); the door to native code (shell/); the service client (service/) and the MCP client
// (mcp/); the look (look/: wallpaper, lens orb, theme, toasts, the layers that hold the keys); the features (agent/, account/,
// integrations/, rich/); the conversation's React-free core (conversation/) with the screen's other
// small cores beside it (reconnect/, pacing/, update/, hub/, screens/, orbState/); the pages on top: the main
// window's screen (chat/), the orb window's (orb/) and the root files that start them. A folder without
// a line fails, so a new folder is given its place before anything depends on where it happens to sit.
import { describe, expect, it } from "vitest";
import { importArrows, packageImports, pageFiles } from "./test/importGraph.mjs";

const BASE = ["i18n", "shell", "service", "mcp"];
const FEATURES = ["agent", "account", "integrations", "rich"];
const BELOW_PAGES = [...BASE, "look", ...FEATURES];
// What the screens are built on: the conversation and the small cores beside it.
const SCREEN_CORES = ["reconnect", "pacing", "conversation", "update", "hub", "screens", "orbState"];

const MAY_IMPORT: Readonly<Record<string, readonly string[]>> = {
  // The bottom: a text table keyed by another folder's codes is checked where that folder reads it.
  i18n: [],
  // The door carries what the page hands it and knows nothing of the page, not even its texts.
  shell: [],
  service: ["i18n", "shell"],
  mcp: ["i18n", "shell", "service"],
  look: ["i18n", "shell"],
  agent: [...BASE, "look"],
  // A task's detail shows the agent's answer as the chat shows one, and the session knows the machine
  // accounts the integrations set up. No other feature reaches into another.
  account: [...BASE, "look", "integrations", "rich"],
  integrations: [...BASE, "look"],
  rich: [...BASE, "look"],
  // Two small timings the screen keeps: the token's renewal while the service is away, and a store
  // shown at most once a frame.
  reconnect: [],
  pacing: ["service"],
  conversation: [...BELOW_PAGES, "reconnect"],
  // The screen's other small cores, plain TypeScript beside the conversation: the update's, the
  // account hub's, what every screen is handed, and the state the orb window is sent.
  update: BELOW_PAGES,
  hub: BELOW_PAGES,
  screens: BELOW_PAGES,
  orbState: [...BELOW_PAGES, "conversation"],
  chat: [...BELOW_PAGES, ...SCREEN_CORES],
  orb: BELOW_PAGES,
  // The root files: boot.tsx starts the main window's screen or the orb window's page.
  "": [...BELOW_PAGES, ...SCREEN_CORES, "chat", "orb"],
  // Test support serves the tests of every floor; only tests import it (checked below).
  test: [...BELOW_PAGES, ...SCREEN_CORES, "chat", "orb"],
};

// Single arrows outside their folder's line, each kept on purpose.
const EXCEPTIONS = new Set([
  // Whether a batch of client actions runs one at a time depends on whether it goes to the Unreal
  // Editor, a question only the MCP client's list of Unreal servers answers.
  "service/streamEvents.ts -> mcp/unrealServers.ts",
  // The orb window offers the composer's tools menu: one menu, with its styles, in both windows.
  "orb/OrbDock.tsx -> chat/composer/ComposerToolsMenu.tsx",
  "orb/OrbDock.tsx -> chat/composer/composer.css",
]);

// The conversation's own floors, bottom up: a room (a subfolder, or a file at its root) may import the
// rooms of the floors below its own, never a room beside it or above it. The service calls and the
// answer reading every turn makes; the pieces that know no turn (question cards, voice, documents,
// the agent settings and direct model's choice); what a turn keeps and sends (the run state and the
// history's records, uploads, attachments); the images; the turn; what drives a turn (the composer,
// the direct model, the history's opening and deleting); the side stage that follows the modes; the
// cores' shapes; and the driver that composes them. A test may reach any room: it drives its subject
// through the cores above it.
const CONVERSATION_FLOORS: readonly (readonly string[])[] = [
  ["chatApi.ts", "answerAssembly.ts", "looksLikeChat.ts", "turnClients.ts", "buildConfig.ts"],
  ["cards", "voice", "documents", "settings"],
  ["records", "uploads", "attachments"],
  ["images"],
  ["turn"],
  ["composer", "direct", "history"],
  ["stage"],
  ["chatCores.ts"],
  ["turnDriver.ts"],
];

// Arrows up the conversation's floors, each kept on purpose: the composer's attach action and the
// document and image chips act on several cores at once, and a flow's home is the room of what it opens.
const CONVERSATION_EXCEPTIONS = new Set([
  "conversation/attachments/attachFlow.ts -> conversation/chatCores.ts",
  "conversation/documents/openDocument.ts -> conversation/chatCores.ts",
  "conversation/images/openImage.ts -> conversation/chatCores.ts",
]);

const folderOf = (file: string) => (file.includes("/") ? file.split("/")[0] : "");
const named = (folder: string) => (folder === "" ? "the root files" : `${folder}/`);
const roomOf = (file: string) => file.split("/")[1];
const floorOf = (room: string) => CONVERSATION_FLOORS.findIndex((floor) => floor.includes(room));
const roomNamed = (room: string) => (room.endsWith(".ts") ? room : `${room}/`);
const isTest = (file: string) => /\.test\.[mc]?tsx?$|(^|\/)test-setup\.ts$/.test(file);
const isReact = (name: string) => /(^|[@/-])react($|[/-])/.test(name);

describe("the import allow-list of the page's folders", () => {
  const arrows = importArrows();
  const seen = new Set(arrows.map((a) => `${a.from} -> ${a.to}`));

  it("reads the imports of every kind of file", () => {
    // A reader that saw nothing would pass every rule: the arrows it must see are there.
    expect(seen).toContain("conversation/turnDriver.ts -> conversation/turn/turnRuns.ts");
    expect(seen).toContain("boot.tsx -> mcp/startup.ts");
    expect(seen).toContain("boot.tsx -> orb/OrbWindowApp.tsx");
    expect(seen).toContain("orb/OrbWindowApp.tsx -> orb/orb.css");
    expect(seen).toContain("chat/screens/IntegrationsEntry.tsx -> integrations/IntegrationsHub.tsx");
    expect(packageImports()).toContainEqual({ from: "chat/App.tsx", name: "react" });
  });

  it("gives every folder of the page its line", () => {
    const folders = new Set(pageFiles().map(folderOf));
    expect([...folders].filter((folder) => !(folder in MAY_IMPORT)).map(named)).toEqual([]);
  });

  it("has no arrow outside its folder's line but the named exceptions", () => {
    const wrong = arrows
      .filter(({ from, to }) => !to.startsWith("../") && folderOf(from) !== folderOf(to) && !EXCEPTIONS.has(`${from} -> ${to}`))
      .filter(({ from, to }) => {
        const line = MAY_IMPORT[folderOf(from)];
        const target = folderOf(to);
        return line !== undefined && !line.includes(target) && !(target === "test" && isTest(from));
      })
      .map(({ from, to }) => `${from} -> ${to} (${named(folderOf(from))} may import ${MAY_IMPORT[folderOf(from)].map(named).join(", ") || "nothing"})`);
    expect(wrong).toEqual([]);
  });

  it("gives every room of the conversation its floor", () => {
    const rooms = new Set(
      pageFiles()
        .filter((file) => folderOf(file) === "conversation" && !isTest(file))
        .map(roomOf),
    );
    expect([...rooms].filter((room) => floorOf(room) < 0).map(roomNamed)).toEqual([]);
  });

  it("has no arrow up or across the conversation's floors but the named exceptions", () => {
    const wrong = arrows
      .filter(({ from, to }) => folderOf(from) === "conversation" && folderOf(to) === "conversation" && !isTest(from))
      .filter(({ from, to }) => roomOf(from) !== roomOf(to) && !CONVERSATION_EXCEPTIONS.has(`${from} -> ${to}`))
      .filter(({ from, to }) => floorOf(roomOf(to)) >= floorOf(roomOf(from)))
      .map(({ from, to }) => {
        const below = CONVERSATION_FLOORS.slice(0, Math.max(0, floorOf(roomOf(from)))).flat();
        return `${from} -> ${to} (${roomNamed(roomOf(from))} may import ${below.map(roomNamed).join(", ") || "nothing"})`;
      });
    expect(wrong).toEqual([]);
  });

  it("lets only tests use the test support and reach outside src/", () => {
    const wrong = arrows
      .filter(({ from, to }) => (folderOf(to) === "test" || to.startsWith("../")) && folderOf(from) !== "test" && !isTest(from))
      .map(({ from, to }) => `${from} -> ${to}`);
    expect(wrong).toEqual([]);
  });

  it("keeps the conversation's core free of React", () => {
    const components = pageFiles().filter((file) => SCREEN_CORES.includes(folderOf(file)) && file.endsWith(".tsx"));
    const reactImports = packageImports()
      .filter(({ from, name }) => SCREEN_CORES.includes(folderOf(from)) && isReact(name))
      .map(({ from, name }) => `${from} -> ${name}`);
    expect([...components, ...reactImports]).toEqual([]);
  });

  it("names no exception that is gone", () => {
    expect([...EXCEPTIONS, ...CONVERSATION_EXCEPTIONS].filter((arrow) => !seen.has(arrow))).toEqual([]);
  });
});
