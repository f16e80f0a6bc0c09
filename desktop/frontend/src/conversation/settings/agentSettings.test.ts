import { describe, expect, it, vi } from "vitest";
import { getBackgroundModel, setBackgroundModel, subscribeBackgroundModel, TASK_AGENT_KEY } from "../../account/taskAgent";
import { en, es } from "../../i18n/tables";
import { memoryStorage } from "../../test/fakeTurnDriver";
import {
  AgentSettingsStore,
  clampContextSpan,
  effortFromValue,
  effortLabel,
  pageStorage,
  parseSlashCommand,
  slashSuggestions,
  slashUsage,
  SLASH_COMMANDS,
  tierNames,
  tierUsable,
  unstoredAgentSettings,
} from "./agentSettings";

const brief = (text: string) => {
  const p = parseSlashCommand(text);
  if (p.kind === "run") return { run: p.action };
  if (p.kind === "usage") return { usage: p.command.name };
  if (p.kind === "unknown") return { unknown: p.name };
  return "none";
};

describe("slash grammar", () => {
  it.each([
    ["/MODEL LURV", { run: { type: "model", profile: "lurv" } }],
    ["  /model   Lurv  ", { run: { type: "model", profile: "lurv" } }],
    ["/MODEL Lurv x", "none"],
    ["/model", { usage: "model" }],
    ["/model opus", { usage: "model" }],
    ["/clear", { run: { type: "clear" } }],
    ["/new", { run: { type: "clear" } }],
    ["/clear x", { usage: "clear" }],
    ["/help", { run: { type: "help" } }],
    ["/agent", { run: { type: "agent", on: "toggle" } }],
    ["/agent OFF", { run: { type: "agent", on: false } }],
    ["/agent maybe", { usage: "agent" }],
    ["/effort max", { run: { type: "effort", effort: "max" } }],
    ["/context 500K", { run: { type: "context", span: "500k" } }],
    ["/x", { unknown: "x" }],
    ["/Foo-bar", { unknown: "foo-bar" }],
    ["/usr/bin/env", "none"],
    ["/", "none"],
    ["/1x", "none"],
    ["hello /model lurv", "none"],
    ["model lurv", "none"],
  ])("%j", (text, expected) => {
    expect(brief(text)).toEqual(expected);
  });

  it("writes each command's usage, optional arguments in brackets", () => {
    expect(SLASH_COMMANDS.map(slashUsage)).toEqual([
      "/clear",
      "/new",
      "/model dorla|frinto|lurv|gemmox|trelvanoq",
      "/effort low|medium|high|xhigh|max",
      "/context 64k|200k|500k",
      "/agent [on|off]",
      "/help",
    ]);
  });
});

describe("slash suggestions", () => {
  const show = (text: string) => slashSuggestions(text).map((s) => [s.label, s.completion]);
  it.each([
    ["/e", [["/effort", "/effort "]]],
    ["/E", [["/effort", "/effort "]]],
    [
      "/effort m",
      [
        ["/effort medium", "/effort medium"],
        ["/effort max", "/effort max"],
      ],
    ],
    ["/effort max", []],
    ["/effort  x", [["/effort xhigh", "/effort xhigh"]]],
    ["/effort z", []],
    ["/effort m x", []],
    ["/a", [["/agent", "/agent"]]],
    [
      "/agent ",
      [
        ["/agent on", "/agent on"],
        ["/agent off", "/agent off"],
      ],
    ],
    [
      "/c",
      [
        ["/clear", "/clear"],
        ["/context", "/context "],
      ],
    ],
    ["/clear ", []],
    ["/zz", []],
    ["/e1", []],
    ["/e\nmore", []],
    ["e", []],
  ])("%j", (text, expected) => {
    expect(show(text)).toEqual(expected);
  });

  it("lists every command, in table order, for a lone slash", () => {
    expect(slashSuggestions("/").map((s) => s.command.name)).toEqual(["clear", "new", "model", "effort", "context", "agent", "help"]);
  });
});

describe("vocabulary", () => {
  it("names tiers and efforts in both languages; unknown ones count as the defaults", () => {
    expect(tierNames(en, "lurv")).toEqual({ name: "Norwenthal Brastel", short: "Brastel" });
    expect(tierNames(es, "dorla")).toEqual({ name: "Norwenthal Solvane", short: "Solvane" });
    expect(tierNames(en, "nope")).toEqual(tierNames(en, "dorla"));
    expect([effortLabel(en, "xhigh"), effortLabel(es, "max"), effortLabel(en, "odd")]).toEqual(["Extra High", "Máx", "Medium"]);
  });

  it.each([
    [50, "high"],
    [95, "max"],
    [20, "low"],
    [45, "medium"],
    [70, "high"],
    [90, "xhigh"],
    ["xhigh", "xhigh"],
    ["loud", "medium"],
    [Number.NaN, "medium"],
    [null, "medium"],
  ])("an effort given as %j is %s", (value, expected) => {
    expect(effortFromValue(value)).toBe(expected);
  });

  it("gives 500k only to the tier that reaches it", () => {
    expect(clampContextSpan("500k", "lurv")).toBe("500k");
    expect(clampContextSpan("500k", "dorla")).toBe("200k");
    expect(clampContextSpan("64k", "gemmox")).toBe("64k");
  });

  it("offers a tier the usage record lists as available, every tier without a record, the default always", () => {
    const record = {
      agent_profiles: [
        { id: "lurv", available: false },
        { id: "gemmox", available: true },
      ],
    };
    expect(["dorla", "lurv", "gemmox", "frinto"].map((id) => tierUsable(id, record))).toEqual([true, false, true, false]);
    expect(["lurv", "frinto"].map((id) => tierUsable(id, null))).toEqual([true, true]);
    expect(tierUsable("lurv", {})).toBe(true);
  });
});

describe("stored settings", () => {
  it.each([
    [{}, { agentOn: false, profile: "dorla", effort: "low", contextSpan: "200k" }],
    [{ "corvantis.agent.effort": "50" }, { effort: "high" }],
    [{ "corvantis.agent.effort": "95" }, { effort: "max" }],
    [{ "corvantis.agent.effort": "" }, { effort: "low" }],
    [{ "corvantis.agent.effort": "abc" }, { effort: "medium" }],
    [{ "corvantis.agent.effort": "xhigh" }, { effort: "xhigh" }],
    [
      { "corvantis.agent.context": "500k", "corvantis.agent.profile": "lurv" },
      { contextSpan: "200k", profile: "lurv" },
    ],
    [{ "corvantis.agent.context": "short" }, { contextSpan: "64k" }],
    [{ "corvantis.agent.profile": "opus" }, { profile: "dorla" }],
    [{ "corvantis.agent.on": "1" }, { agentOn: true }],
    [{ "corvantis.agent.on": "true" }, { agentOn: false }],
  ])("%j reads as %j", (stored, expected) => {
    expect(new AgentSettingsStore(() => memoryStorage(stored)).getState()).toMatchObject(expected);
  });

  it("reads a failing storage as agent off and medium effort, and keeps changes in memory", () => {
    const storage = memoryStorage({ "corvantis.agent.effort": "max" });
    storage.failing = true;
    const settings = new AgentSettingsStore(() => storage);
    expect(settings.getState()).toEqual({ agentOn: false, profile: "dorla", effort: "medium", contextSpan: "200k" });
    settings.setEffort("high");
    expect(settings.getState().effort).toBe("high");
  });

  it("reads a page whose storage cannot be reached like a failing storage", () => {
    const blocked = vi.spyOn(window, "localStorage", "get").mockImplementation(() => {
      throw new Error("blocked");
    });
    try {
      expect(new AgentSettingsStore(pageStorage).getState()).toEqual({ agentOn: false, profile: "dorla", effort: "medium", contextSpan: "200k" });
    } finally {
      blocked.mockRestore();
    }
  });

  it("starts a driver that keeps no settings as nothing stored reads, low effort, not as a failure", () => {
    const settings = unstoredAgentSettings();
    expect(settings.forTurn(null)).toEqual({ agentProfile: "dorla", contextSpan: "200k", effortLevel: 10 });
    settings.setEffort("max");
    expect([settings.getState().effort, unstoredAgentSettings().getState().effort]).toEqual(["max", "low"]);
  });

  it("writes every change back; a tier without 500k brings the span down with it", () => {
    const storage = memoryStorage();
    const settings = new AgentSettingsStore(() => storage);
    settings.setProfile("lurv");
    settings.setContextSpan("500k");
    settings.setEffort("xhigh");
    settings.setAgentOn(true);
    expect(new AgentSettingsStore(() => storage).getState()).toEqual({ agentOn: true, profile: "lurv", effort: "xhigh", contextSpan: "200k" });
    expect(settings.getState().contextSpan).toBe("500k");
    settings.setProfile("gemmox");
    expect(settings.getState().contextSpan).toBe("200k");
    expect(storage.getItem("corvantis.agent.context")).toBe("200k");
  });

  it("sends the default tier, with its span, while the chosen one is not offered", () => {
    const settings = new AgentSettingsStore(() => memoryStorage({ "corvantis.agent.profile": "lurv", "corvantis.agent.effort": "max" }));
    settings.setContextSpan("500k");
    expect(settings.forTurn(null)).toEqual({ agentProfile: "lurv", contextSpan: "500k", effortLevel: 100 });
    expect(settings.forTurn({ agent_profiles: [{ id: "lurv", available: false }] })).toEqual({ agentProfile: "dorla", contextSpan: "200k", effortLevel: 100 });
  });
});

describe("the agent for new tasks", () => {
  it("is default without a key, removes the key for default, and tells every subscriber", () => {
    localStorage.removeItem(TASK_AGENT_KEY);
    expect(getBackgroundModel()).toBe("default");
    const heard: string[][] = [[], []];
    const offs = heard.map((list) => subscribeBackgroundModel(() => list.push(getBackgroundModel())));
    setBackgroundModel("agent-7");
    expect(localStorage.getItem(TASK_AGENT_KEY)).toBe("agent-7");
    setBackgroundModel("default");
    expect(localStorage.getItem(TASK_AGENT_KEY)).toBeNull();
    offs.forEach((off) => off());
    setBackgroundModel("agent-8");
    expect(heard).toEqual([
      ["agent-7", "default"],
      ["agent-7", "default"],
    ]);
    setBackgroundModel("default");
  });
});
