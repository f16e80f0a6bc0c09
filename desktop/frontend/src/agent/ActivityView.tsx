// The activity view's pieces: the status line under a running answer, the stop button, the short
// live list, the folding panel on a finished answer and the agent's to-do list.
import { useEffect, useMemo, useState, type ReactNode } from "react";
import "./agentViews.css";
import { useMotionStill } from "../look/windowFocus";
import type { AgentTodo } from "../service/chatTypes";
import {
  ACTIVITY_VERBS,
  activitySummary,
  ELAPSED_FROM_MS,
  formatElapsed,
  groupActivityRows,
  LIVE_ROWS,
  STATUS_TICK_MS,
  statusLineOfRows,
  turnSummary,
  WRITING_WINDOW_MS,
  type ActivityEntry,
  type ActivityLocale,
  type ActivityRow,
  type StatusPhase,
  type TurnRecord,
} from "./activity";

// The lit dot goes round the four in 1.2 s.
const SPINNER_STEPS = 4;
const SPINNER_STEP_MS = 300;

export function StatusIcon({ kind, size = 14, variant = "filled" }: { kind: "success" | "failure"; size?: number; variant?: "filled" | "line" }) {
  const stroke = variant === "filled" ? "#fff" : "currentColor";
  return (
    <svg className={`status-icon status-icon--${kind}`} width={size} height={size} viewBox="0 0 16 16" aria-hidden="true" data-kind={kind}>
      <circle cx="8" cy="8" r="7" fill={variant === "filled" ? "currentColor" : "none"} stroke="currentColor" strokeWidth={variant === "filled" ? 0 : 1.4} />
      {kind === "success" ? (
        <path d="M4.8 8.3l2.1 2.1 4.3-4.6" fill="none" stroke={stroke} strokeWidth="1.6" strokeLinecap="round" strokeLinejoin="round" />
      ) : (
        <path d="M5.6 5.6l4.8 4.8M10.4 5.6l-4.8 4.8" fill="none" stroke={stroke} strokeWidth="1.6" strokeLinecap="round" />
      )}
    </svg>
  );
}

function RowMark({ status }: { status: ActivityRow["status"] }) {
  if (status === "done") return <StatusIcon kind="success" size={13} variant="line" />;
  if (status === "failed") return <StatusIcon kind="failure" size={13} variant="line" />;
  return <span className="activity-dot" aria-hidden="true" />;
}

export function StopButton({ label, onStop }: { label: string; onStop: () => void }) {
  return (
    <button type="button" className="glass-btn activity-stop" onClick={onStop}>
      {label}
    </button>
  );
}

/**
 * The status line's four dots. The lit dot moves on in steps a few times a second rather than fading
 * smoothly: a fade has the window draw every frame for as long as a turn runs, and each frame drawn
 * delays the turn's own calls to this computer and the service.
 */
export function ActivitySpinner() {
  const [lit, setLit] = useState(0);
  // It stands on its lit dot under reduced motion and while the window lacks the focus.
  const still = useMotionStill();
  useEffect(() => {
    if (still) return;
    const timer = setInterval(() => setLit((n) => (n + 1) % SPINNER_STEPS), SPINNER_STEP_MS);
    return () => clearInterval(timer);
  }, [still]);
  return (
    <span className="activity-spinner" aria-hidden="true" data-lit={lit}>
      <i />
      <i />
      <i />
      <i />
    </span>
  );
}

/** Re-renders every tick while shown, so the phase and the elapsed time move on without new items. */
function useTick(ms: number): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), ms);
    return () => clearInterval(timer);
  }, [ms]);
  return now;
}

export interface ActionStatusLineProps {
  items: ActivityEntry[];
  fallback: string;
  locale: ActivityLocale;
  startedAt?: number | null;
  lastTextAt?: { current: number } | null;
  waiting?: boolean;
}

export function statusPhase(now: number, lastTextAt: number | undefined, waiting: boolean): StatusPhase {
  if (waiting) return "waiting";
  if (lastTextAt !== undefined && lastTextAt > 0 && now - lastTextAt < WRITING_WINDOW_MS) return "writing";
  return "thinking";
}

export function ActionStatusLine({ items, fallback, locale, startedAt, lastTextAt, waiting = false }: ActionStatusLineProps) {
  const now = useTick(STATUS_TICK_MS);
  const phase = statusPhase(now, lastTextAt?.current, waiting);
  // The clock's ticks draw the line again without a new step: the rows are made once per list of items.
  const rows = useMemo(() => groupActivityRows(items, locale, { detail: false }), [items, locale]);
  const text = statusLineOfRows(rows, locale, { phase, now }) ?? (fallback || ACTIVITY_VERBS[locale].workingOnTask);
  const elapsed = startedAt != null && now - startedAt >= ELAPSED_FROM_MS ? formatElapsed(now - startedAt) : null;
  return (
    <span className="action-status-line" data-testid="action-status-line" data-phase={phase}>
      <span className="action-status-text">{text}</span>
      {elapsed && <span className="action-status-elapsed">{elapsed}</span>}
    </span>
  );
}

function rowText(row: ActivityRow): string {
  return row.literal ? `$ ${row.text}` : row.text;
}

function Note({ note }: { note: string }) {
  const m = /^\+(\d+) −(\d+)$/.exec(note);
  if (!m) return <span className="activity-note">{note}</span>;
  return (
    <span className="activity-note activity-note--diff">
      <span className="diff-added">+{m[1]}</span> <span className="diff-removed">−{m[2]}</span>
    </span>
  );
}

export function LiveActivity({ items, locale }: { items: ActivityEntry[]; locale: ActivityLocale }) {
  const rows = useMemo(() => groupActivityRows(items, locale, { detail: false }).filter((r) => r.status !== "running"), [items, locale]);
  if (rows.length === 0) return null;
  const shown = rows.slice(-LIVE_ROWS);
  const older = rows.length - shown.length;
  return (
    <ul className="live-activity" data-testid="live-activity">
      {older > 0 && <li className="activity-row activity-row--more">+{older}</li>}
      {shown.map((row) => (
        <li key={row.id} className={`activity-row activity-row--${row.status}`}>
          <RowMark status={row.status} />
          <span className="activity-text">{rowText(row)}</span>
          {row.note && <Note note={row.note} />}
        </li>
      ))}
    </ul>
  );
}

export function TodoList({ todos, label }: { todos: AgentTodo[]; label: string }) {
  if (todos.length === 0) return null;
  const done = todos.filter((t) => t.status === "done").length;
  return (
    <section className="todo-list" role="group" aria-label={label} data-testid="todo-list">
      <header className="todo-head">
        <span>{label}</span>
        <span className="todo-count">
          {done}/{todos.length}
        </span>
      </header>
      <ul>
        {todos.map((t, i) => (
          <li key={i} className={`todo todo--${t.status}`}>
            {t.status === "done" ? (
              <StatusIcon kind="success" size={12} variant="line" />
            ) : (
              <span className={t.status === "in_progress" ? "todo-dot todo-dot--lit" : "todo-dot"} aria-hidden="true" />
            )}
            <span>{t.text}</span>
          </li>
        ))}
      </ul>
    </section>
  );
}

function DetailLines({ row }: { row: ActivityRow }) {
  const detail = row.detail ?? "";
  if (row.kind === "change") {
    return (
      <div className="activity-diff">
        {detail.split("\n").map((line, i) => {
          const added = line.startsWith("+ ");
          const removed = line.startsWith("- ");
          return (
            <div key={i} className={added ? "diff-line diff-line--added" : removed ? "diff-line diff-line--removed" : "diff-line"}>
              <span className="diff-mark">{added ? "+" : removed ? "−" : " "}</span>
              <span>{added || removed ? line.slice(2) : line}</span>
            </div>
          );
        })}
      </div>
    );
  }
  if (row.literal || row.kind === "command") return <pre className="activity-pre">{detail}</pre>;
  return (
    <ul className="activity-detail">
      {detail.split("\n").map((line, i) => {
        const mark = /^([✓✗●]) /.exec(line);
        const status = mark ? ({ "✓": "done", "✗": "failed", "●": "running" } as const)[mark[1] as "✓" | "✗" | "●"] : null;
        const indented = line.startsWith("  ");
        return (
          <li key={i} className={indented ? "activity-detail-line activity-detail-line--indented" : "activity-detail-line"}>
            {status && <RowMark status={status} />}
            <span>{mark ? line.slice(2) : indented ? line.slice(2) : line}</span>
          </li>
        );
      })}
    </ul>
  );
}

function PanelRow({ row }: { row: ActivityRow }) {
  const openable = !!row.detail;
  const [open, setOpen] = useState(openable && (row.kind === "change" || row.kind === "command"));
  const head: ReactNode = (
    <>
      <RowMark status={row.status} />
      <span className="activity-text">{rowText(row)}</span>
      {row.note && <Note note={row.note} />}
    </>
  );
  return (
    <li className={`activity-row activity-row--${row.status}`} data-kind={row.kind} data-open={open ? "true" : "false"}>
      {openable ? (
        <button type="button" className="activity-row-head" aria-expanded={open} onClick={() => setOpen(!open)}>
          {head}
        </button>
      ) : (
        <div className="activity-row-head">{head}</div>
      )}
      {!open && row.sub && <div className="activity-sub">{row.sub}</div>}
      {open && <DetailLines row={row} />}
    </li>
  );
}

export interface ActivityPanelProps {
  items: ActivityEntry[];
  working: boolean;
  locale: ActivityLocale;
  turn?: TurnRecord;
  todos?: AgentTodo[];
  todosLabel: string;
}

export function ActivityPanel({ items, working, locale, turn, todos = [], todosLabel }: ActivityPanelProps) {
  const rows = useMemo(() => groupActivityRows(items, locale), [items, locale]);
  const [open, setOpen] = useState(false);
  if (working || (rows.length === 0 && todos.length === 0 && !turn)) return null;
  const summary = turn ? turnSummary(items, locale, turn) : activitySummary(items, locale);
  const openable = rows.length > 0 || todos.length > 0;
  return (
    <section className="activity-panel" data-testid="activity-panel">
      <button
        type="button"
        className={turn?.failed ? "activity-chip activity-chip--failed" : "activity-chip"}
        aria-expanded={open}
        disabled={!openable}
        onClick={() => setOpen(!open)}
      >
        {openable && (
          <span className={open ? "activity-chevron activity-chevron--open" : "activity-chevron"} aria-hidden="true">
            ›
          </span>
        )}
        {turn?.failed && <StatusIcon kind="failure" size={12} variant="line" />}
        <span>{summary}</span>
      </button>
      {open && (
        <div className="activity-body">
          <TodoList todos={todos} label={todosLabel} />
          <ul className="activity-rows">
            {rows.map((row) => (
              <PanelRow key={row.id} row={row} />
            ))}
          </ul>
        </div>
      )}
    </section>
  );
}
