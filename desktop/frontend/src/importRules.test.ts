// Which folder of the page may import which. The features (the agent, the account, the integrations,
// the rich answers) meet only in chat/, the screen; what the features are built from (the service
// client, the MCP client, the shell, the texts) knows none of them. An arrow the other way makes the
// base depend on the screen, and one feature on another's inside.
import { describe, expect, it } from "vitest";
import { importArrows } from "./test/importGraph.mjs";

const FEATURES = ["agent", "account", "integrations", "rich"];
const BASE = ["service", "mcp", "shell", "i18n"];

// Folders a folder must not import, with the reason shown on a violation.
const FORBIDDEN: Record<string, { folders: string[]; why: string }> = {
  ...Object.fromEntries(FEATURES.map((f) => [f, { folders: ["chat"], why: "a feature never imports the screen; chat/ is where features meet" }])),
  ...Object.fromEntries(BASE.map((b) => [b, { folders: [...FEATURES, "chat"], why: "the base of the page imports no feature and not the screen" }])),
};
// The service client sits below the MCP client.
FORBIDDEN.service.folders.push("mcp");

// Single arrows kept on purpose, each with its reason.
const ALLOWED = new Set([
  // Whether a batch of client actions runs one at a time depends on whether it goes to the Unreal
  // Editor, a question only the MCP client's list of Unreal servers answers.
  "service/streamEvents.ts -> mcp/unrealServers.ts",
]);

const folderOf = (file: string) => (file.includes("/") ? file.split("/")[0] : "");

describe("the import rule of the page's folders", () => {
  const arrows = importArrows();

  it("reads the imports of every kind of file", () => {
    // A reader that saw nothing would pass every rule: the arrows it must see are there.
    const seen = new Set(arrows.map((a) => `${a.from} -> ${a.to}`));
    expect(seen).toContain("conversation/turnDriver.ts -> conversation/turn/turnRuns.ts");
    expect(seen).toContain("boot.tsx -> mcp/startup.ts");
    expect(seen).toContain("chat/screens/IntegrationsEntry.tsx -> integrations/IntegrationsHub.tsx");
  });

  it("has no arrow from a feature to the screen or from the base up", () => {
    const wrong = arrows
      .filter(({ from, to }) => {
        const rule = FORBIDDEN[folderOf(from)];
        return rule !== undefined && rule.folders.includes(folderOf(to)) && !ALLOWED.has(`${from} -> ${to}`);
      })
      .map(({ from, to }) => `${from} -> ${to} (${FORBIDDEN[folderOf(from)].why})`);
    expect(wrong).toEqual([]);
  });

  it("allows no arrow that is gone", () => {
    const seen = new Set(arrows.map((a) => `${a.from} -> ${a.to}`));
    expect([...ALLOWED].filter((arrow) => !seen.has(arrow))).toEqual([]);
  });
});
