// The "Tasks" section: a new task for one of the agents, the keep-in-tray switch, and the user's
// tasks by section; a chosen task shows its detail instead.
import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import {
  SECTION_ORDER,
  agentText,
  formatTaskDate,
  newIdempotencyKey,
  originTextKey,
  overviewName,
  scheduleText,
  sectionTextKey,
  statusSection,
  statusTextKey,
  taskTitle,
  useBackgroundAgentClient,
  useTaskList,
  whenTextKey,
  type AgentOverview,
  type BackgroundAgentClient,
  type BackgroundTask,
  type WhenChoice,
} from "../backgroundAgents";
import { isKeepInTrayEnabled, onKeepInTrayChange, setKeepInTrayPreference } from "../desktopRuntime";
import { DEFAULT_TASK_AGENT, getBackgroundModel, setBackgroundModel, subscribeBackgroundModel } from "../taskAgent";
import { TaskDetail, type Notify } from "./TaskDetail";
import { failureText, longEnough } from "./taskTexts";
import { AgentMark, sortAgents, type Agent } from "./agentRoster";
import "./tasks.css";

export const DEFAULT_INSTRUCTION_MAX_CHARS = 20_000;
const WHENS: readonly WhenChoice[] = ["now", "in_hour", "daily", "weekly"];

export function instructionLimit(overview: AgentOverview | null): number {
  const limit = overview?.limits?.instruction_max_chars;
  return typeof limit === "number" && limit > 0 ? limit : DEFAULT_INSTRUCTION_MAX_CHARS;
}

/** The `agent_id` of a new task: only a choice among several agents is sent. */
export function agentIdFor(agents: readonly Agent[], stored: string): string | undefined {
  return agents.length > 1 ? stored : undefined;
}

/** The shared choice of agent for new tasks; a loaded, non-empty list without it puts it back to the default. */
export function useTaskAgent(agents: readonly Agent[] | null): string {
  const stored = useSyncExternalStore(subscribeBackgroundModel, getBackgroundModel, getBackgroundModel);
  useEffect(() => {
    if (agents && agents.length > 0 && stored !== DEFAULT_TASK_AGENT && !agents.some((a) => a.id === stored)) setBackgroundModel(DEFAULT_TASK_AGENT);
  }, [agents, stored]);
  return stored;
}

function useKeepInTray(): boolean {
  return useSyncExternalStore(onKeepInTrayChange, isKeepInTrayEnabled, isKeepInTrayEnabled);
}

export interface TaskListProps {
  accessToken: string | null;
  locale: string;
  notify: Notify;
  /** The service client; the window's own when absent. */
  client?: BackgroundAgentClient | null;
  /** A task to show first (a notification's). */
  initialTaskId?: string | null;
  /** False where the host already titles the section (the account hub), so the title is not shown twice. */
  showHeading?: boolean;
}

export function TaskList({ accessToken, locale, notify, client: given, initialTaskId = null, showHeading = true }: TaskListProps) {
  const own = useBackgroundAgentClient(given === undefined ? accessToken : null);
  const client = given === undefined ? own : given;
  const list = useTaskList(client);
  const text = (key: string, params?: Record<string, string | number>) => agentText(locale, key, params);
  const [overview, setOverview] = useState<AgentOverview | null>(null);
  const [agents, setAgents] = useState<Agent[] | null>(null);
  const [instruction, setInstruction] = useState("");
  const [when, setWhen] = useState<WhenChoice>("now");
  const [sending, setSending] = useState(false);
  const [selected, setSelected] = useState<string | null>(initialTaskId);
  const [fetched, setFetched] = useState<BackgroundTask | null>(null);
  const key = useRef(newIdempotencyKey());
  const stored = useTaskAgent(agents);
  const keepInTray = useKeepInTray();

  useEffect(() => {
    if (!client) return;
    let live = true;
    void (async () => {
      let answer: AgentOverview | null = null;
      try {
        answer = await client.overview();
      } catch {
        answer = null;
      }
      if (!live) return;
      setOverview(answer);
      let loaded: Agent[] = [];
      try {
        loaded = (await client.agents(false)) as Agent[];
      } catch {
        loaded = [];
      }
      if (live) setAgents(sortAgents(loaded, locale));
    })();
    return () => {
      live = false;
    };
  }, [client, locale]);

  const inList = selected ? (list.tasks.find((t) => t.id === selected) ?? null) : null;
  const shown = inList ?? (fetched?.id === selected ? fetched : null);
  useEffect(() => {
    if (!selected || inList || !client || fetched?.id === selected) return;
    let live = true;
    client.task(selected).then(
      (task) => live && setFetched(task),
      () => live && setSelected(null),
    );
    return () => {
      live = false;
    };
  }, [selected, inList, client, fetched]);

  const name = overviewName(overview);
  const agentName = name ?? text("tasks.title");
  const limit = instructionLimit(overview);

  if (!client) return null;

  const changed = (task: BackgroundTask) => {
    list.upsert(task);
    if (fetched?.id === task.id) setFetched(task);
  };

  if (selected && shown) {
    const parent = shown.parent_task_id ? (list.tasks.find((t) => t.id === shown.parent_task_id) ?? null) : null;
    // One detail a task: the typed follow-up, the request keys and an answer in flight belong to it.
    return (
      <TaskDetail
        key={shown.id}
        locale={locale}
        task={shown}
        parent={parent}
        agentName={agentName}
        client={client}
        overview={overview}
        notify={notify}
        onBack={() => setSelected(null)}
        onOpen={(id) => setSelected(id)}
        onChanged={changed}
      />
    );
  }

  const send = async () => {
    if (sending || !longEnough(instruction)) return;
    setSending(true);
    const sent = instruction;
    try {
      const answer = await client.submit({ instruction: sent.trim(), when, agentId: agentIdFor(agents ?? [], stored) }, key.current);
      // Only what was sent is cleared: the next task, typed while this one was on its way, stays.
      setInstruction((now) => (now === sent ? "" : now));
      key.current = newIdempotencyKey();
      if (answer.lane === "schedule") {
        notify(text("tasks.sentSchedule", { every: scheduleText(locale, answer.schedule?.every_minutes ?? 0), name: agentName }), "success");
      } else {
        if (answer.task) list.upsert(answer.task);
        if (answer.lane === "scheduled_task") {
          const at = answer.task?.run_at;
          notify(text("tasks.sentScheduled", { date: typeof at === "number" ? formatTaskDate(locale, at) : "", name: agentName }), "success");
        } else notify(text("tasks.sentNow", { name: agentName }), "success");
      }
    } catch (err) {
      notify(failureText(locale, err, "error.generic"), "error");
    } finally {
      setSending(false);
    }
  };

  const sections = SECTION_ORDER.map((section) => ({ section, tasks: list.tasks.filter((t) => statusSection(t.status) === section) })).filter(
    (s) => s.tasks.length > 0,
  );

  return (
    <div className="tasks-section" aria-label={text("tasks.title")}>
      {showHeading && <h2>{text("tasks.title")}</h2>}
      {/* Without the agent's name the lead falls back to the title, which the host's heading already says. */}
      {(name || showHeading) && <p className="tasks-lead">{name ? text("tasks.lead", { name }) : text("tasks.title")}</p>}
      <section className="tasks-block" aria-label={text("tasks.newTask")}>
        <h3>{text("tasks.newTask")}</h3>
        <textarea
          rows={3}
          maxLength={limit}
          value={instruction}
          aria-label={text("tasks.newTask")}
          placeholder={text("tasks.placeholder", { name: agentName })}
          onChange={(e) => setInstruction(e.target.value)}
        />
        {agents && agents.length > 0 && (
          <div className="tasks-agents" role="radiogroup" aria-label={text("tasks.agent")}>
            {agents.map((agent) => {
              const value = agent.is_default ? DEFAULT_TASK_AGENT : agent.id;
              const checked = stored === agent.id || (stored === DEFAULT_TASK_AGENT && agent.is_default === true);
              return (
                <label key={agent.id} className="tasks-agent" data-checked={checked}>
                  <input type="radio" name="task-agent" checked={checked} onChange={() => setBackgroundModel(value)} />
                  <AgentMark agent={agent} locale={locale} />
                </label>
              );
            })}
          </div>
        )}
        <div className="tasks-when" role="radiogroup" aria-label="when">
          {WHENS.map((w) => (
            <label key={w} className="tasks-when-card" data-checked={when === w}>
              <input type="radio" name="task-when" checked={when === w} onChange={() => setWhen(w)} />
              {text(whenTextKey(w))}
            </label>
          ))}
        </div>
        <button type="button" className="tasks-primary" disabled={sending || !longEnough(instruction)} onClick={() => void send()}>
          {text("tasks.send")}
        </button>
      </section>
      {overview?.desktop === true && (
        <label className="tasks-block tasks-tray">
          <span>
            {text("tasks.trayTitle")}
            <small>{text("tasks.trayHint")}</small>
          </span>
          <input type="checkbox" role="switch" checked={keepInTray} onChange={(e) => setKeepInTrayPreference(e.target.checked)} />
        </label>
      )}
      {list.loading && list.tasks.length === 0 ? (
        <ul className="tasks-list" aria-busy="true">
          {[0, 1, 2].map((i) => (
            <li key={i} className="tasks-placeholder" />
          ))}
        </ul>
      ) : list.error && list.tasks.length === 0 ? (
        <div>
          <p className="tasks-error">{text("tasks.loadFailed")}</p>
          <button type="button" onClick={() => list.refresh()}>
            {text("tasks.refresh")}
          </button>
        </div>
      ) : list.tasks.length === 0 ? (
        <p className="tasks-lead">{text("tasks.empty")}</p>
      ) : (
        sections.map(({ section, tasks }) => (
          <section key={section} aria-label={text(sectionTextKey(section))}>
            <h3>{text(sectionTextKey(section))}</h3>
            <ul className="tasks-list">
              {tasks.map((task) => {
                const origin = originTextKey(task.origin_client);
                return (
                  <li key={task.id}>
                    <button
                      type="button"
                      className="tasks-row"
                      data-attention={task.status === "waiting_approval"}
                      aria-current={task.id === selected}
                      onClick={() => setSelected(task.id)}
                    >
                      <div>{taskTitle(locale, task)}</div>
                      <div className="tasks-row-meta">
                        {text(statusTextKey(task.status))}
                        {typeof task.created_at === "number" ? ` · ${formatTaskDate(locale, task.created_at)}` : ""}
                        {origin ? ` · ${text(origin)}` : ""}
                      </div>
                    </button>
                  </li>
                );
              })}
            </ul>
          </section>
        ))
      )}
    </div>
  );
}
