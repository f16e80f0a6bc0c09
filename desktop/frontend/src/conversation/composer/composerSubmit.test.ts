import { describe, expect, it } from "vitest";
import { fakeTurnDriver } from "../../test/fakeTurnDriver";

describe("slash commands from the composer", () => {
  it.each([
    ["/MODEL LURV", "", ["Model: Brastel"], { profile: "lurv" }],
    ["/model", "/model ", [], { profile: "dorla" }],
    ["/clear x", "/clear ", [], {}],
    ["/agent maybe", "/agent ", [], { agentOn: false }],
    ["/agent", "", ["Agent on"], { agentOn: true }],
    ["/help", "/", [], {}],
    ["/x", "/x", ["Unknown command: /x. Type /help to see them all."], {}],
    ["/effort m", "/effort ", [], { effort: "low" }],
    ["/effort MAX", "", ["Effort: Max"], { effort: "max" }],
    ["/context 64k", "", ["Context: 64K"], { contextSpan: "64k" }],
  ])("%j leaves %j in the composer, says %j and sends nothing", async (text, left, notices, settings) => {
    const f = fakeTurnDriver();
    await f.type(text);
    expect(f.driver.getState().composer).toBe(left);
    expect(f.notices).toEqual(notices);
    expect(f.settings.getState()).toMatchObject(settings);
    expect(f.sent).toHaveLength(0);
  });

  it("sends a text that only looks like a command, and never takes plain text for one", async () => {
    const f = fakeTurnDriver();
    await f.type("/MODEL Lurv x");
    f.sent[0].finish();
    await f.flush();
    await f.type("model lurv");
    expect(f.sent.map((s) => s.params.message)).toEqual(["/MODEL Lurv x", "model lurv"]);
    expect(f.settings.getState().profile).toBe("dorla");
  });

  it("toggles agent mode with /agent, stores it, and sets it with on and off", async () => {
    const f = fakeTurnDriver();
    await f.type("/agent");
    await f.type("/agent");
    await f.type("/agent on");
    expect(f.notices).toEqual(["Agent on", "Agent off", "Agent on"]);
    expect(f.driver.getState().agentMode).toBe(true);
    expect(f.storage.getItem("corvantis.agent.on")).toBe("1");
  });

  it("refuses 500K on the default tier and keeps the command; on lurv it holds until the tier changes back", async () => {
    const f = fakeTurnDriver();
    await f.type("/context 500k");
    expect(f.notices).toEqual(["500K needs Norwenthal Brastel"]);
    expect(f.driver.getState().composer).toBe("/context 500k");
    expect(f.settings.getState().contextSpan).toBe("200k");
    await f.type("/model lurv");
    await f.type("/context 500k");
    expect(f.settings.getState().contextSpan).toBe("500k");
    expect(f.notices.at(-1)).toBe("Context: 500K");
    await f.type("/model dorla");
    expect(f.settings.getState()).toMatchObject({ profile: "dorla", contextSpan: "200k" });
  });

  it("refuses a tier the service does not offer, keeps the command, and turns go out on the default tier", async () => {
    const f = fakeTurnDriver({ stored: { "corvantis.agent.profile": "lurv", "corvantis.agent.effort": "50" } });
    f.usage.record = { agent_profiles: [{ id: "lurv", available: false }] };
    await f.type("/model lurv");
    expect(f.notices).toEqual(["Not available on the server yet"]);
    expect(f.driver.getState().composer).toBe("/model lurv");
    f.driver.setComposer("");
    await f.type("hello");
    expect(f.sent[0].params).toMatchObject({ agentProfile: "dorla", contextSpan: "200k", effortLevel: 60 });
  });

  it("sends the chosen tier, span and effort level with the turn", async () => {
    const f = fakeTurnDriver();
    await f.type("/model lurv");
    await f.type("/context 500k");
    await f.type("/effort xhigh");
    await f.type("build a station");
    expect(f.sent[0].params).toMatchObject({ agentProfile: "lurv", contextSpan: "500k", effortLevel: 85 });
  });

  it("stops a running turn and starts a new conversation on /clear", async () => {
    const f = fakeTurnDriver();
    await f.type("first");
    const before = f.driver.getState().activeChatId;
    await f.type("/clear");
    const s = f.driver.getState();
    expect(f.sent[0].params.signal?.aborted).toBe(true);
    expect([s.busy, s.messages.length, s.activeChatId === before, s.queue.length]).toEqual([false, 0, false, 0]);
  });
});

describe("submitting text", () => {
  const code = "Run this please\nnpm install --save-dev vite\nnpx vite build --mode production";
  const fenced = "Run this please\n```\nnpm install --save-dev vite\nnpx vite build --mode production\n```";

  it("fences code lines when it sends at once and when it queues, the queue showing them as typed", async () => {
    const f = fakeTurnDriver();
    await f.type(code);
    expect(f.sent[0].params.message).toBe(fenced);
    await f.type(code);
    expect(f.driver.getState().queue.map((q) => q.text)).toEqual([code]);
    f.sent[0].finish();
    await f.flush();
    expect(f.sent.map((s) => s.params.message)).toEqual([fenced, fenced]);
  });

  it("gives a queued text back as typed when the run is stopped or its own turn cannot start", async () => {
    let offline = false;
    const getAccessToken = async () => (offline ? { token: null, status: "offline" as const } : { token: "tok", status: "ok" as const });
    for (const end of ["stop", "failed start"]) {
      offline = false;
      const f = fakeTurnDriver({ overrides: { getAccessToken } });
      await f.type("hello");
      await f.type(code);
      if (end === "stop") {
        f.driver.stopRun();
      } else {
        offline = true;
        f.sent[0].finish();
      }
      await f.flush();
      expect([end, f.sent.length, f.driver.getState().composer, f.driver.getState().queue]).toEqual([end, 1, code, []]);
    }
  });

  it("does nothing while a background task waits for approval", async () => {
    const waiting = { id: "t1", status: "waiting_approval", result: "", actions: [{ id: "a1", state: "pending_approval" }] };
    const f = fakeTurnDriver({ messages: [{ role: "assistant", content: "", taskCard: waiting }] });
    await f.type("go on");
    await f.type("/agent");
    expect(f.sent).toHaveLength(0);
    expect(f.notices).toEqual([]);
    expect(f.driver.getState()).toMatchObject({ composer: "/agent", queue: [], agentMode: false });
  });
});
