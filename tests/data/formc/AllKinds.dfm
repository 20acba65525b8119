object AllKinds: TAllKinds
  Left = 0
  Top = 0
  ClientWidth = 400
  ClientHeight = 300
  OnClose = FormClose
  OnCloseQuery = FormCloseQuery
  OnHide = FormHide
  OnShow = FormShow
  object Machine: TStateMachine
    Left = 0
    Top = 0
    Width = 300
    Height = 300
    State = Start
    OnChangeState = MachineChangeState
    OnException = MachineException
    object Start: TStateStart
      Left = 10
      Top = 10
      Width = 60
      Height = 30
      Hint = 'Start'
      OnEnterState = Entered
      OnExitState = StartExitState
      DefaultTransition = Go
    end
    object Go: TStateTransition
      Left = 10
      Top = 60
      Width = 60
      Height = 30
      Hint = 'Go'
      FromState = Start
      ToState = Ask
      OnTransition = GoTransition
    end
    object Ask: TStateBoolean
      Left = 10
      Top = 110
      Width = 80
      Height = 40
      Hint = 'Ask'
      OnEnterState = AskEnterState
      OnExitState = AskExitState
      TrueState = LinkOut
      FalseState = Done
    end
    object LinkOut: TStateLink
      Left = 120
      Top = 110
      Width = 21
      Height = 21
      Hint = 'A'
      Destination = LinkIn
      Direction = ldOutgoing
    end
    object LinkIn: TStateLink
      Left = 200
      Top = 10
      Width = 21
      Height = 21
      Hint = 'A'
      Destination = Work
      Direction = ldIncoming
    end
    object Work: TStateNode
      Left = 200
      Top = 60
      Width = 60
      Height = 30
      Hint = 'Work'
      OnEnterState = Entered
      OnExitState = WorkExitState
      DefaultTransition = Done
    end
    object Done: TStateStop
      Left = 200
      Top = 220
      Width = 60
      Height = 30
      Hint = 'Done'
    end
  end
  object Panel: TPanel
    Left = 300
    Top = 0
    Width = 100
    Height = 300
    object Button: TButton
      Left = 10
      Top = 10
      Width = 75
      Height = 25
      Caption = 'Go'
      OnClick = Clicked
    end
    object Check: TCheckBox
      Left = 10
      Top = 50
      Width = 75
      Height = 17
      Caption = 'Check'
      OnClick = Clicked
    end
  end
end
