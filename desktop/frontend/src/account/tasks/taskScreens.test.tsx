import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { reloadLocaleForTests } from "../../i18n/locale";
import { AgentHttpError, type AgentOverview, type BackgroundAgentClient, type BackgroundTask, type SubmitAnswer } from "../backgroundAgents";
import { RUNTIME_WAKE_EVENT } from "../desktopRuntime";
import { TASK_AGENT_KEY } from "../taskAgent";
import { TaskDetail } from "./TaskDetail";
import { TaskList } from "./TaskList";

beforeEach(() => {
  localStorage.clear();
  reloadLocaleForTests();
});
afterEach(() => vi.restoreAllMocks());

const settle = () =>
  act(async () => {
    for (let i = 0; i < 6; i++) await new Promise((r) => setTimeout(r, 0));
  });

const OVERVIEW: AgentOverview = { name: "Vela", desktop: true, local_capabilities: ["document.open_word"], limits: { max_agents: 5 } };
const DEFAULT_AGENT = { id: "ag-default", name: "Vela", is_default: true, goal: "Keeps the studio running" };
const OTHER_AGENT = { id: "ag-2", name: "Atlas", goal: "Mail" };

/** A client whose every call fails unless the test gives it; the list starts empty. */
function fakeClient(over: Partial<BackgroundAgentClient> = {}): BackgroundAgentClient {
  const missing = (name: string) => vi.fn(async () => Promise.reject(new Error(`unexpected ${name}`)));
  const base: Record<string, unknown> = {};
  for (const name of [
    "profile",
    "saveProfile",
    "saveAgent",
    "createAgent",
    "duplicateAgent",
    "hideAgent",
    "deleteAgent",
    "task",
    "submit",
    "followUp",
    "cancel",
    "decide",
    "schedules",
    "deleteSchedule",
    "notes",
    "deleteNote",
    "askDesktop",
    "exportTask",
    "heartbeat",
    "work",
    "claimStep",
    "reportStep",
  ])
    base[name] = missing(name);
  return {
    ...(base as unknown as BackgroundAgentClient),
    overview: vi.fn(async () => OVERVIEW),
    agents: vi.fn(async () => [DEFAULT_AGENT]),
    listTasks: vi.fn(async () => ({ tasks: [] })),
    ...over,
  };
}

async function renderList(client: BackgroundAgentClient) {
  const notify = vi.fn();
  render(<TaskList accessToken="token" locale="en" notify={notify} client={client} />);
  await settle();
  return notify;
}

const field = () => screen.getByRole("textbox", { name: "New task" });
const sendButton = () => screen.getByRole("button", { name: "Send" });
async function sendTask(text: string) {
  fireEvent.change(field(), { target: { value: text } });
  fireEvent.click(sendButton());
  await settle();
}

describe("the new task block", () => {
  it.each([
    { agents: [DEFAULT_AGENT], stored: null, sent: undefined, left: null },
    { agents: [DEFAULT_AGENT, OTHER_AGENT], stored: null, sent: "default", left: null },
    { agents: [DEFAULT_AGENT, OTHER_AGENT], stored: "ag-2", sent: "ag-2", left: "ag-2" },
    // A stored agent that is gone falls back to the default as soon as the list is there.
    { agents: [DEFAULT_AGENT, OTHER_AGENT], stored: "ag-gone", sent: "default", left: null },
  ])("with $agents.length agent(s) and $stored stored, sends agent_id $sent", async ({ agents, stored, sent, left }) => {
    if (stored) localStorage.setItem(TASK_AGENT_KEY, stored);
    const submit = vi.fn(async (): Promise<SubmitAnswer> => ({ lane: "now", task: { id: "t1", status: "queued", created_at: 1 } }));
    await renderList(fakeClient({ agents: vi.fn(async () => agents), submit }));
    expect(localStorage.getItem(TASK_AGENT_KEY)).toBe(left);
    await sendTask("  do it  ");
    expect(submit).toHaveBeenCalledWith({ instruction: "do it", when: "now", agentId: sent }, expect.any(String));
  });

  it("orders the agents default first, then by name, and a choice is stored for every screen", async () => {
    await renderList(fakeClient({ agents: vi.fn(async () => [{ id: "z", name: "Zed" }, OTHER_AGENT, DEFAULT_AGENT]) }));
    const group = screen.getByRole("radiogroup", { name: "Agent" });
    const radios = within(group).getAllByRole("radio");
    expect(radios.map((r) => r.closest("label")?.querySelector(".agent-name")?.textContent)).toEqual(["Vela", "Atlas", "Zed"]);
    expect(radios[0]).toBeChecked();
    fireEvent.click(radios[2]);
    expect(localStorage.getItem(TASK_AGENT_KEY)).toBe("z");
    fireEvent.click(radios[0]);
    expect(localStorage.getItem(TASK_AGENT_KEY)).toBeNull();
  });

  it("needs two characters and takes at most the overview's limit, 20,000 without one", async () => {
    await renderList(fakeClient());
    fireEvent.change(field(), { target: { value: " a " } });
    expect(sendButton()).toBeDisabled();
    fireEvent.change(field(), { target: { value: "ab" } });
    expect(sendButton()).toBeEnabled();
    expect(field()).toHaveAttribute("maxLength", "20000");
  });

  it("follows instruction_max_chars when the overview gives it", async () => {
    await renderList(fakeClient({ overview: vi.fn(async () => ({ ...OVERVIEW, limits: { instruction_max_chars: 300 } })) }));
    expect(field()).toHaveAttribute("maxLength", "300");
  });

  it.each([
    {
      answer: { lane: "schedule", schedule: { every_minutes: 1440 }, task: { id: "s" } },
      text: "Saved as a recurring task (Every day). Vela will repeat it on its own.",
    },
    {
      answer: { lane: "scheduled_task", task: { id: "t", status: "scheduled", run_at: Date.UTC(2026, 0, 5, 9, 30) } },
      text: /^Scheduled for .+\. Vela will take care of it\.$/,
    },
    { answer: { lane: "now", task: { id: "t", status: "queued" } }, text: "Vela is on it. You will get a notification when it is done." },
  ])("answers lane $answer.lane with its text", async ({ answer, text }) => {
    const notify = await renderList(fakeClient({ submit: vi.fn(async () => answer as SubmitAnswer) }));
    await sendTask("water the plants");
    expect(notify).toHaveBeenCalledWith(expect.stringMatching(typeof text === "string" ? `^${text.replace(/[.()]/g, "\\$&")}$` : text), "success");
    expect(field()).toHaveValue("");
  });

  it("keeps a next task typed while the last one was on its way", async () => {
    let answer!: (a: SubmitAnswer) => void;
    await renderList(fakeClient({ submit: vi.fn(() => new Promise<SubmitAnswer>((resolve) => (answer = resolve))) }));
    fireEvent.change(field(), { target: { value: "first task" } });
    fireEvent.click(sendButton());
    fireEvent.change(field(), { target: { value: "second task" } });
    answer({ lane: "now", task: { id: "t1", status: "queued", created_at: 1 } });
    await settle();
    expect(field()).toHaveValue("second task");
    expect(sendButton()).toBeEnabled();
  });

  it("keeps the text and the key after a failure and makes a new key after a success", async () => {
    const keys: string[] = [];
    const answers: (() => Promise<SubmitAnswer>)[] = [
      async () => Promise.reject(new AgentHttpError(429, "too_many_open_tasks", "too_many_open_tasks")),
      async () => ({ lane: "now", task: { id: "t1", status: "queued" } }),
      async () => ({ lane: "now", task: { id: "t2", status: "queued" } }),
    ];
    const notify = await renderList(fakeClient({ submit: vi.fn(async (_r, key: string) => (keys.push(key), answers.shift()!())) }));
    await sendTask("first task");
    expect(notify).toHaveBeenLastCalledWith("Too many tasks in progress", "error");
    expect(field()).toHaveValue("first task");
    fireEvent.click(sendButton());
    await settle();
    await sendTask("second task");
    expect(keys[0]).toBe(keys[1]);
    expect(keys[2]).not.toBe(keys[1]);
    // The new task is in the list at once.
    expect(screen.getByRole("region", { name: "In progress" })).toBeInTheDocument();
  });
});

describe("the list", () => {
  it("shows the sections in order, marks a waiting task, and a failed empty load offers Refresh", async () => {
    const tasks: BackgroundTask[] = [
      { id: "a", status: "completed", instruction: "Old report", created_at: 1, origin_client: "mobile" },
      { id: "b", status: "waiting_approval", instruction: "Send mail", created_at: 2 },
    ];
    await renderList(fakeClient({ listTasks: vi.fn(async () => ({ tasks })) }));
    expect(screen.getAllByRole("heading", { level: 3 }).map((h) => h.textContent)).toEqual(["New task", "Needs your OK", "Finished"]);
    expect(screen.getByRole("button", { name: /Send mail/ })).toHaveAttribute("data-attention", "true");
    expect(screen.getByRole("button", { name: /Old report/ })).toHaveTextContent(/Done · .+ · From your phone/);
  });

  it("after a failed first load shows the failure and loads again on Refresh", async () => {
    const listTasks = vi.fn(async () => Promise.reject(new Error("offline")));
    await renderList(fakeClient({ listTasks }));
    expect(screen.getByText("Could not load tasks")).toBeInTheDocument();
    listTasks.mockImplementation(async () => Promise.resolve({ tasks: [] }) as never);
    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    await settle();
    expect(screen.getByText("No tasks yet. Write one above to get started.")).toBeInTheDocument();
  });

  it("opens a task not in the list by asking for it, and a failure leaves the list", async () => {
    const task = vi.fn(async (id: string) =>
      id === "far" ? { id: "far", status: "completed", instruction: "Far away task", result: "Here" } : Promise.reject(new Error("gone")),
    );
    const notify = vi.fn();
    const { unmount } = render(<TaskList accessToken="t" locale="en" notify={notify} client={fakeClient({ task })} initialTaskId="far" />);
    await settle();
    expect(screen.getByRole("heading", { level: 2, name: "Far away task" })).toBeInTheDocument();
    unmount();
    render(<TaskList accessToken="t" locale="en" notify={notify} client={fakeClient({ task })} initialTaskId="missing" />);
    await settle();
    expect(screen.getByRole("heading", { level: 2, name: "Tasks" })).toBeInTheDocument();
  });

  it("a task's follow-up text, keys and answer in flight stay with that task", async () => {
    const tasks: BackgroundTask[] = [
      { id: "a", status: "completed", instruction: "Report A", result: "Done A", created_at: 2, parent_task_id: "b" },
      { id: "b", status: "completed", instruction: "Report B", result: "Done B", created_at: 1 },
    ];
    const followKeys: string[] = [];
    const wordKeys: string[] = [];
    const followUp = vi.fn(async (_id: string, _body: unknown, key: string) => (followKeys.push(key), Promise.reject(new AgentHttpError(500, "HTTP 500"))));
    const askDesktop = vi.fn((_id: string, _cap: string, key: string) => (wordKeys.push(key), new Promise<BackgroundTask>(() => {})));
    await renderList(fakeClient({ listTasks: vi.fn(async () => ({ tasks })), followUp, askDesktop }));
    const open = async (name: RegExp) => {
      fireEvent.click(screen.getByRole("button", { name }));
      await settle();
    };
    const continueWith = async (text: string) => {
      fireEvent.change(screen.getByRole("textbox", { name: "Continue this task" }), { target: { value: text } });
      fireEvent.click(screen.getByRole("button", { name: "Continue" }));
      await settle();
    };
    await open(/Report A/);
    await continueWith("more for A");
    // Open in Word stays unanswered: task A is busy.
    fireEvent.click(screen.getByRole("button", { name: "Open in Word" }));
    await settle();
    expect(screen.getByRole("button", { name: "Open in Word" })).toBeDisabled();
    // Straight from one detail to the other, as a follow-up or the local task opens.
    await open(/View earlier/);
    expect(screen.getByRole("heading", { level: 2, name: "Report B" })).toBeInTheDocument();
    expect(screen.getByRole("textbox", { name: "Continue this task" })).toHaveValue("");
    expect(screen.getByRole("button", { name: "Open in Word" })).toBeEnabled();
    await continueWith("more for B");
    fireEvent.click(screen.getByRole("button", { name: "Open in Word" }));
    await settle();
    expect(followUp.mock.calls.map((c) => c[0])).toEqual(["a", "b"]);
    expect(new Set(followKeys).size).toBe(2);
    expect(askDesktop.mock.calls.map((c) => c[0])).toEqual(["a", "b"]);
    expect(new Set(wordKeys).size).toBe(2);
  });
});

function renderDetail(task: BackgroundTask, over: Partial<BackgroundAgentClient> = {}, overview: AgentOverview | null = OVERVIEW) {
  const notify = vi.fn();
  const onChanged = vi.fn();
  const onOpen = vi.fn();
  const openLink = vi.fn();
  const client = fakeClient(over);
  const view = render(
    <TaskDetail
      locale="en"
      task={task}
      parent={null}
      agentName="Vela"
      client={client}
      overview={overview}
      notify={notify}
      onBack={() => {}}
      onOpen={onOpen}
      onChanged={onChanged}
      openLink={openLink}
    />,
  );
  return { notify, onChanged, onOpen, openLink, client, view };
}

const pendingTask = (n: number): BackgroundTask => ({
  id: "t1",
  status: "waiting_approval",
  instruction: "Tidy the inbox",
  actions: Array.from({ length: n }, (_, i) => ({ id: `a${i + 1}`, kind: i === 0 ? "send" : "read", state: "pending_approval", summary: `Action ${i + 1}` })),
});

describe("the task detail's approval panel", () => {
  it("with one action offers only Deny and Allow, answering the whole set, and says when the decision is saved", async () => {
    const decide = vi.fn(async () => ({ ...pendingTask(1), status: "completed", actions: [{ id: "a1", state: "executed" }] }));
    const h = renderDetail(pendingTask(1), { decide });
    const panel = screen.getByRole("region", { name: "Permission required" });
    expect(
      within(panel)
        .getAllByRole("button")
        .map((b) => b.textContent),
    ).toEqual(["Deny", "Allow"]);
    fireEvent.click(within(panel).getByRole("button", { name: "Allow" }));
    await settle();
    expect(decide).toHaveBeenCalledWith("t1", "approve");
    expect(h.onChanged).toHaveBeenCalledWith(expect.objectContaining({ status: "completed" }));
    expect(h.notify).toHaveBeenCalledWith("Decision saved", "success");
  });

  it("with several actions answers one action by its id or all of them, and says nothing while some still wait", async () => {
    const decide = vi.fn(async () => pendingTask(2));
    const h = renderDetail(pendingTask(3), { decide });
    const panel = screen.getByRole("region", { name: "Permission required" });
    expect(
      within(panel)
        .getAllByRole("button")
        .map((b) => b.textContent),
    ).toEqual(["Deny", "Allow", "Deny", "Allow", "Deny", "Allow", "Deny all", "Allow all"]);
    fireEvent.click(within(panel).getByRole("button", { name: "Deny: Action 2" }));
    await settle();
    fireEvent.click(within(panel).getByRole("button", { name: "Allow all" }));
    await settle();
    expect(decide.mock.calls).toEqual([
      ["t1", { a2: "reject" }],
      ["t1", "approve"],
    ]);
    expect(h.notify).not.toHaveBeenCalledWith("Decision saved", "success");
  });

  it.each([
    {
      error: new AgentHttpError(409, "not_waiting_approval", "not_waiting_approval"),
      text: "This task changed on another device. Showing the latest version.",
      reloads: true,
    },
    { error: new AgentHttpError(500, "HTTP 500"), text: "Could not save the decision", reloads: false },
  ])("a failed decision says $text", async ({ error, text, reloads }) => {
    const fresh = { ...pendingTask(1), status: "completed", actions: [] };
    const task = vi.fn(async () => fresh);
    const h = renderDetail(pendingTask(1), { decide: vi.fn(async () => Promise.reject(error)), task });
    fireEvent.click(screen.getByRole("button", { name: "Deny" }));
    // Buttons wait for the answer.
    expect(screen.getByRole("button", { name: "Allow" })).toBeDisabled();
    await settle();
    expect(h.notify).toHaveBeenCalledWith(text, "error");
    expect(h.onChanged.mock.calls).toEqual(reloads ? [[fresh]] : []);
    expect(screen.getByRole("button", { name: "Allow" })).toBeEnabled();
  });
});

describe("the task detail's other parts", () => {
  it("offers Open only for https links and opens them in the browser", async () => {
    const h = renderDetail({
      id: "t1",
      status: "completed",
      instruction: "Links",
      actions: [
        { id: "x", kind: "publish", state: "executed", summary: "Plain", target: { link: "http://example.test/a" } },
        { id: "y", kind: "publish", state: "executed", summary: "Secure", target: { link: "HTTPS://example.test/b" } },
      ],
    });
    const rows = within(screen.getByRole("region", { name: "Proposed actions" })).getAllByRole("listitem");
    expect(within(rows[0]).queryByRole("button", { name: "Open" })).toBeNull();
    fireEvent.click(within(rows[1]).getByRole("button", { name: "Open" }));
    expect(h.openLink).toHaveBeenCalledWith("HTTPS://example.test/b");
  });

  const done: BackgroundTask = { id: "t1", status: "completed", instruction: "Report", result: "The **report**" };
  it.each([
    { task: done, overview: OVERVIEW, shown: true },
    { task: { ...done, runtime: "desktop" }, overview: OVERVIEW, shown: false },
    { task: { ...done, status: "failed" }, overview: OVERVIEW, shown: false },
    { task: { ...done, result: "  " }, overview: OVERVIEW, shown: false },
    { task: done, overview: { ...OVERVIEW, local_capabilities: ["files.list"] }, shown: false },
    { task: done, overview: { ...OVERVIEW, desktop: false }, shown: false },
  ])("Open in Word shown: $shown ($task.status, $task.runtime)", ({ task, overview, shown }) => {
    renderDetail(task, {}, overview);
    expect(screen.queryByRole("button", { name: "Open in Word" }) !== null).toBe(shown);
  });

  it("Open in Word asks this computer, wakes the runtime and opens the local task", async () => {
    const wakes = vi.fn();
    window.addEventListener(RUNTIME_WAKE_EVENT, wakes);
    try {
      const local = { id: "local-1", status: "waiting_runtime", runtime: "desktop" };
      const askDesktop = vi.fn(async () => local);
      const h = renderDetail(done, { askDesktop });
      fireEvent.click(screen.getByRole("button", { name: "Open in Word" }));
      await settle();
      expect(askDesktop).toHaveBeenCalledWith("t1", "document.open_word", expect.any(String));
      expect(h.onChanged).toHaveBeenCalledWith(local);
      expect(h.onOpen).toHaveBeenCalledWith("local-1");
      expect(wakes).toHaveBeenCalledTimes(1);
    } finally {
      window.removeEventListener(RUNTIME_WAKE_EVENT, wakes);
    }
  });

  it("a follow-up needs two characters, is sent trimmed and opens the new task", async () => {
    const followUp = vi.fn(async () => ({ id: "t2", status: "queued", parent_task_id: "t1" }));
    const h = renderDetail(done, { followUp });
    const box = screen.getByRole("textbox", { name: "Continue this task" });
    const go = screen.getByRole("button", { name: "Continue" });
    fireEvent.change(box, { target: { value: "x" } });
    expect(go).toBeDisabled();
    fireEvent.change(box, { target: { value: " more please " } });
    fireEvent.click(go);
    await settle();
    expect(followUp).toHaveBeenCalledWith("t1", { instruction: "more please" }, expect.any(String));
    expect(h.notify).toHaveBeenCalledWith("Vela is continuing the task.", "success");
    expect(h.onOpen).toHaveBeenCalledWith("t2");
    expect(box).toHaveValue("");
  });

  // Each request of the detail after a failure: the code's text or the step's own, the typed text and
  // the request's key kept for the retry, and the task reloaded when it changed elsewhere.
  const conflict = () => new AgentHttpError(409, "state_changed", "state_changed");
  const generic = () => new AgentHttpError(500, "HTTP 500");
  const failing = [
    { step: "follow-up", method: "followUp", task: done, click: "Continue", keyed: true },
    { step: "Open in Word", method: "askDesktop", task: done, click: "Open in Word", keyed: true },
    { step: "cancel", method: "cancel", task: { id: "t1", status: "running", instruction: "Long job" }, click: "Cancel task", keyed: false },
  ] as const;
  it.each(
    failing.flatMap((f) => [
      { ...f, error: generic, text: "Something went wrong", reloads: false },
      { ...f, error: conflict, text: "This task changed on another device. Showing the latest version.", reloads: true },
    ]),
  )("a failed $step says $text", async ({ method, task, click, keyed, error, text, reloads }) => {
    const fresh = { ...task, status: "completed", result: "Newer" };
    const keys: unknown[] = [];
    const request = vi.fn(async (...args: unknown[]) => (keys.push(args[2]), Promise.reject(error())));
    const h = renderDetail(task as BackgroundTask, { [method]: request, task: vi.fn(async () => fresh) });
    const box = screen.queryByRole("textbox", { name: "Continue this task" });
    if (box) fireEvent.change(box, { target: { value: "more please" } });
    for (let i = 0; i < 2; i++) {
      fireEvent.click(screen.getByRole("button", { name: click }));
      await settle();
    }
    expect(request).toHaveBeenCalledTimes(2);
    expect(h.notify.mock.calls).toEqual([
      [text, "error"],
      [text, "error"],
    ]);
    if (keyed) expect(typeof keys[0] === "string" && keys[1] === keys[0]).toBe(true);
    if (box) expect(box).toHaveValue("more please");
    expect(h.onChanged.mock.calls).toEqual(reloads ? [[fresh], [fresh]] : []);
    expect(h.onOpen).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: click })).toBeEnabled();
  });

  it("cancels a running task", async () => {
    const cancel = vi.fn(async () => ({ id: "t1", status: "cancelled" }));
    const h = renderDetail({ id: "t1", status: "running", instruction: "Long job" }, { cancel });
    fireEvent.click(screen.getByRole("button", { name: "Cancel task" }));
    await settle();
    expect(h.onChanged).toHaveBeenCalledWith({ id: "t1", status: "cancelled" });
    expect(h.notify).toHaveBeenCalledWith("Task cancelled", "success");
  });
});
